// The start page's data and actions. Three kinds of answer race here and each has its guard:
// the dashboard load (a newer load, a change of client or leaving the page drops it; an
// "lcu://game" payload applied while it runs drops its snapshot answer, but not the payload
// replayed at subscribe, which came before the run), the client list (newest request wins over
// its three sources) and a switch save (its roll-back applies only while its record is shown).
// Unchanged payloads are skipped, except the first one after a failed snapshot load: it clears
// the game notice.
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useChampionList } from "../champions/useChampionList";
import { readSnapshot } from "../game/snapshot";
import { followKey } from "../game/useGameSnapshot";
import { isRecord, records } from "../shared/recordReads";
import { getAuxConfig, getGameSnapshot, getLcuStatus, setAuxConfig } from "../services/commands";
import { errorText } from "../services/errorText";
import { onLcuGame, type Subscription } from "../services/events";
import type { AuxConfig, CareerSummaryDto, ChampionEntry, GameSnapshotDto, LcuClientInfo, LcuStatus } from "../services/types";
import { useCommand } from "../services/useCommand";
import { getCareer, listLcuClients, selectLcuClient } from "./commands";
import { switchedConfig, type SwitchChange, type SwitchKey } from "./dashboard";

/** One toast per action: a repeat replaces it. */
export const kToastIds = {
  clientChoice: "start-client-choice",
  refresh: "start-refresh",
  switchSave: "start-switch-save",
  switchSaved: "start-switch-saved",
} as const;

const kNoClients: LcuClientInfo[] = [];
const kNoChampions: ChampionEntry[] = [];

export type PickerFor = "autoPick" | "autoBan";

export function useDashboard(status: LcuStatus, onStatusChange: (status: LcuStatus) => void) {
  const { t } = useTranslation();
  const connected = status.connected === true;
  const key = followKey(connected, status.pid);

  const [career, setCareer] = useState<CareerSummaryDto | undefined>(undefined);
  const [snapshot, setSnapshot] = useState<GameSnapshotDto | undefined>(undefined);
  const [config, setConfig] = useState<AuxConfig | undefined>(undefined);
  const [gameError, setGameError] = useState<string | undefined>(undefined);
  const [automationError, setAutomationError] = useState<string | undefined>(undefined);
  const [loading, setLoading] = useState(connected);
  const [saving, setSaving] = useState<SwitchKey | undefined>(undefined);
  const [picker, setPicker] = useState<PickerFor | undefined>(undefined);
  const championsLoad = useChampionList();
  const champions = (championsLoad.error === undefined ? championsLoad.data : undefined) ?? kNoChampions;

  // A change of client mounts the embedded career afresh (it has no status input of its own);
  // the initial match opens in the first mount only. Disconnecting empties the page at once.
  const [shownKey, setShownKey] = useState(key);
  const [careerMount, setCareerMount] = useState(0);
  if (shownKey !== key) {
    setShownKey(key);
    setCareerMount((n) => n + 1);
    setPicker(undefined);
    if (!connected) {
      setCareer(undefined);
      setSnapshot(undefined);
      setConfig(undefined);
      setGameError(undefined);
      setAutomationError(undefined);
      setLoading(false);
    } else {
      setLoading(true);
    }
  }

  // Every load and action below goes through useCommand: an outcome applies only while the
  // page is mounted and its load is the newest of its kind.
  const clientsLoad = useCommand(
    async () => {
      try {
        return records<LcuClientInfo>(await listLcuClients());
      } catch {
        return [];
      }
    },
    [],
    { auto: false },
  );
  const clients = clientsLoad.data ?? kNoClients;
  const loadClients = clientsLoad.reload;

  // Counts "lcu://game" payloads, so a load can tell that one came while it ran.
  const payloads = useRef(0);
  // The subscription of the current client, told to hand on the next payload after a failure.
  const gameFeed = useRef<Subscription | undefined>(undefined);
  const dashboardLoad = useCommand(
    async () => {
      if (!connected) return undefined;
      setLoading(true);
      setGameError(undefined);
      setAutomationError(undefined);
      const payloadsBefore = payloads.current;
      const replies = await Promise.allSettled([getCareer(0, 4), getGameSnapshot(), getAuxConfig()]);
      return { payloadsBefore, replies };
    },
    [connected],
    {
      auto: false,
      onData: (loaded) => {
        if (!loaded) return;
        const [careerReply, snapshotReply, configReply] = loaded.replies;
        setCareer(careerReply.status === "fulfilled" && isRecord(careerReply.value) ? careerReply.value : undefined);
        if (payloads.current === loaded.payloadsBefore) {
          if (snapshotReply.status === "fulfilled") {
            setSnapshot(readSnapshot(snapshotReply.value));
          } else {
            setSnapshot(undefined);
            setGameError(errorText(snapshotReply.reason));
            gameFeed.current?.forgetLast();
          }
        }
        if (configReply.status === "fulfilled" && isRecord(configReply.value)) {
          setConfig(configReply.value);
        } else {
          setConfig(undefined);
          setAutomationError(configReply.status === "rejected" ? errorText(configReply.reason) : "");
        }
        setLoading(false);
      },
    },
  );
  const loadDashboard = dashboardLoad.reload;

  const startRun = useEffectEvent(() => {
    void loadClients();
    void loadDashboard();
  });
  useEffect(() => {
    startRun();
    if (!key) return;
    let live = true;
    const subscription = onLcuGame((payload, { replayed }) => {
      const next = readSnapshot(payload);
      if (!live || !next) return;
      if (!replayed) payloads.current += 1;
      setSnapshot(next);
      setGameError(undefined);
    });
    gameFeed.current = subscription;
    return () => {
      live = false;
      if (gameFeed.current === subscription) gameFeed.current = undefined;
      subscription.end();
    };
  }, [key]);

  const refreshRun = useCommand(
    async () => {
      if (connected) {
        await loadDashboard();
        return undefined;
      }
      const [next] = await Promise.all([getLcuStatus(), loadClients()]);
      return next;
    },
    [connected, loadClients, loadDashboard],
    {
      auto: false,
      onData: (next) => {
        if (next) onStatusChange(next);
      },
      onError: (failure) => toast.error(errorText(failure), { id: kToastIds.refresh }),
    },
  );
  const refreshing = refreshRun.loading;
  const refresh = refreshRun.reload;

  // The client the running choice asked for.
  const chosenPid = useRef(0);
  const choiceRun = useCommand(
    async () => {
      await selectLcuClient(chosenPid.current);
      return getLcuStatus();
    },
    [],
    { auto: false, onData: onStatusChange, onError: (failure) => toast.error(errorText(failure), { id: kToastIds.clientChoice }) },
  );
  const selecting = choiceRun.loading;
  const chooseClient = (pid: number) => {
    chosenPid.current = pid;
    return choiceRun.reload();
  };

  // The record shown before the running save and the one it sends.
  const pendingSave = useRef<{ previous: AuxConfig; next: AuxConfig } | undefined>(undefined);
  const saveRun = useCommand(
    async () => {
      if (pendingSave.current) await setAuxConfig(pendingSave.current.next);
    },
    [],
    {
      auto: false,
      onData: () => {
        setSaving(undefined);
        toast.success(t("start.automationSaved"), { id: kToastIds.switchSaved });
      },
      onError: (failure) => {
        const { previous, next } = pendingSave.current ?? {};
        setConfig((shown) => (shown === next && previous ? previous : shown));
        setSaving(undefined);
        toast.error(errorText(failure), { id: kToastIds.switchSave });
      },
    },
  );
  const save = (mark: SwitchKey, change: SwitchChange) => {
    if (!config || saving) return;
    const previous = config;
    const next = switchedConfig(previous, change);
    pendingSave.current = { previous, next };
    setConfig(next);
    setSaving(mark);
    return saveRun.reload();
  };

  return {
    connected,
    career,
    snapshot,
    config,
    gameError,
    automationError,
    loading,
    saving,
    picker,
    setPicker,
    champions,
    careerMount,
    clients,
    loadDashboard,
    refresh,
    refreshing,
    chooseClient,
    selecting,
    save,
  };
}
