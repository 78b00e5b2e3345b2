import { Check, CircleCheck, Gauge, ShieldCheck, Swords, Timer, X } from "lucide-react";
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import {
  attemptsText,
  championLabel,
  countdownText,
  kChampionPlaceholder,
  kCurrentPlaceholder,
  kIdleBenchView,
  queueCaption,
  sameBenchView,
  statusClass,
  swapStatusText,
  type MayhemBenchView,
} from "../mayhem/benchView";
import { getMayhemBench, setMayhemSwapTarget } from "../mayhem/commands";
import { championNames } from "../champions/catalogue";
import { useChampionList } from "../champions/useChampionList";
import { ChampionIcon } from "../shared/ChampionIcon";
import { inactiveProps } from "../shared/inactive";
import { Toggle } from "../shared/Toggle";
import { cleanAuxConfig } from "../shared/auxConfigClean";
import { getAuxConfig, setAuxConfig } from "../services/commands";
import { errorText } from "../services/errorText";
import type { AuxConfig, ChampionEntry, LcuStatus } from "../services/types";
import { useCommand } from "../services/useCommand";
import "../mayhem/mayhem.css";

/** The bench is asked for at most this often; the backend's swap loop runs every 30 to 250 ms. */
export const kBenchPollMs = 160;

const kNoChampions: readonly ChampionEntry[] = [];

export interface AramLiveWorkbenchProps {
  status: LcuStatus;
}

/**
 * The live ARAM bench with its one reservation and the automatic-swap switch. The bench view
 * lives here, not in the module, so the 160 ms poll redraws only this box, and an answer equal
 * to the shown view changes no state at all.
 */
export function AramLiveWorkbench({ status }: AramLiveWorkbenchProps) {
  const connected = status.connected === true;
  const pid = status.pid ?? null;
  const [settings, setSettings] = useState<AuxConfig | undefined>(undefined);
  // The last record the backend confirmed: a failed save returns to it.
  const confirmed = useRef<AuxConfig | undefined>(undefined);
  const champions = useChampionList();
  const names = useMemo(() => championNames(champions.data ?? kNoChampions), [champions.data]);
  const [view, setView] = useState<MayhemBenchView>(kIdleBenchView);
  const [busy, setBusy] = useState(false);
  // Disconnecting shows the idle view at once (adjusted during render, so no frame is stale).
  const [viewConnected, setViewConnected] = useState(connected);
  if (viewConnected !== connected) {
    setViewConnected(connected);
    if (!connected) setView(kIdleBenchView);
  }
  // Polls are numbered; answers to polls sent before the last successful reservation are
  // dropped, since they may predate it and would undo its mirrored view.
  const polls = useRef({ sent: 0, droppedThrough: 0 });

  useCommand(getAuxConfig, [], {
    onData: (cfg) => {
      if (cfg && typeof cfg === "object") {
        confirmed.current = cfg;
        setSettings(cfg);
      }
    },
  });

  // One call in flight: the next goes out kBenchPollMs after the last was sent, or when it
  // settles if that is later. A change of `connected` or `pid` ends this polling; its late
  // answers are dropped.
  useEffect(() => {
    if (!connected) return;
    let ended = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = () => {
      const sentAt = Date.now();
      const number = ++polls.current.sent;
      const next = () => {
        if (!ended) timer = setTimeout(poll, Math.max(0, sentAt + kBenchPollMs - Date.now()));
      };
      getMayhemBench().then((fresh) => {
        if (!ended && number > polls.current.droppedThrough) {
          setView((shown) => (sameBenchView(shown, fresh) ? shown : fresh));
        }
        next();
      }, next);
    };
    poll();
    return () => {
      ended = true;
      clearTimeout(timer);
    };
  }, [connected, pid]);

  const toggleSwap = async (on: boolean) => {
    if (!settings || busy) return;
    const next = cleanAuxConfig({ ...settings, autoMayhemBenchSwap: on });
    setSettings(next);
    setBusy(true);
    try {
      await setAuxConfig(next);
      confirmed.current = next;
    } catch (failure) {
      setSettings(confirmed.current);
      toast.error(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  // The clear button goes with the reservation it clears, and focus on it with it: once it has
  // gone, focus moves to the cleared champion on the bench (which reserves it again), else to the
  // switch. `cleared` is the champion whose clearing is on its way from that button.
  const box = useRef<HTMLElement>(null);
  const cleared = useRef(0);
  useLayoutEffect(() => {
    if (!cleared.current || view.targetChampionId > 0) return;
    const id = cleared.current;
    cleared.current = 0;
    if (document.activeElement && document.activeElement !== document.body) return;
    const again = box.current?.querySelector<HTMLElement>(`.mayhem-candidate-grid button[data-champion-id='${id}']:not(:disabled)`);
    (again ?? box.current?.querySelector<HTMLElement>(".mayhem-switch input"))?.focus();
  });

  const reserve = async (championId: number) => {
    if (busy) return;
    const request = championId === view.targetChampionId ? 0 : championId;
    setBusy(true);
    try {
      await setMayhemSwapTarget(request);
      polls.current.droppedThrough = polls.current.sent;
      const on = request > 0;
      // The backend stored `autoMayhemBenchSwap` only; the stored champion id and backups
      // stay as loaded, so the next switch save must carry them unchanged.
      if (confirmed.current) confirmed.current = { ...confirmed.current, autoMayhemBenchSwap: on };
      setSettings((s) => (s ? { ...s, autoMayhemBenchSwap: on } : s));
      setView((v) => ({
        ...v,
        targetChampionId: request,
        activeTargetId: request,
        swapStatus: on ? "armed" : "disabled",
        attemptCount: 0,
        retryIntervalMs: 0,
        lastError: "",
      }));
    } catch (failure) {
      cleared.current = 0;
      toast.error(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  // Each summary card is named by its caption; the current champion's by the champion too. (The
  // ticking countdown and the engine's state stay out of the names, which would change each poll.)
  const cardId = useId();
  const switchOn = settings?.autoMayhemBenchSwap === true;
  const target = view.targetChampionId;
  const clearTarget = () => {
    if (busy) return;
    cleared.current = target;
    void reserve(target);
  };
  const targetLabel = championLabel(target, names, kChampionPlaceholder);
  const attempts = attemptsText(view);
  const showCandidates = view.active && view.championIds.length > 0;
  let candidateLine: string;
  if (view.active) candidateLine = `已同步 ${view.championIds.length} 个候选`;
  else if (connected) candidateLine = "进入大乱斗选人后开始读取";
  else candidateLine = "连接英雄联盟客户端后开始读取";

  return (
    <section ref={box} className="mayhem-live-section aram-live-workbench">
      <header className="aram-live-workbench-head">
        <div>
          <span className="aram-live-caption">LIVE DRAFT · {queueCaption(view.queueId)}</span>
          <h2>实时选人工作台</h2>
          <p>普通与海克斯大乱斗共用候选席；本局只预定一个想交换的英雄。</p>
        </div>
        <Toggle className="mayhem-switch" checked={switchOn} disabled={!settings} inactive={busy} onChange={(on) => void toggleSwap(on)}>
          <em>自动交换</em>
        </Toggle>
      </header>

      <div className="mayhem-live-summary">
        <article className="mayhem-live-card current" aria-labelledby={`${cardId}-current ${cardId}-current-value`}>
          {view.localChampionId > 0 ? (
            <ChampionIcon championId={view.localChampionId} size={42} loading="lazy" />
          ) : (
            <ShieldCheck size={22} aria-hidden="true" />
          )}
          <div>
            <span id={`${cardId}-current`}>当前英雄</span>
            <strong id={`${cardId}-current-value`}>{championLabel(view.localChampionId, names, kCurrentPlaceholder)}</strong>
          </div>
        </article>
        <article className="mayhem-live-card countdown" aria-labelledby={`${cardId}-countdown`}>
          <Timer size={22} aria-hidden="true" />
          <div>
            <span id={`${cardId}-countdown`}>阶段倒计时</span>
            <strong>{countdownText(view)}</strong>
          </div>
        </article>
        <article
          className={`mayhem-live-card engine ${statusClass(view.swapStatus)}`}
          aria-labelledby={`${cardId}-engine`}
        >
          {view.swapStatus === "success" ? (
            <CircleCheck size={22} aria-hidden="true" />
          ) : (
            <Gauge size={22} aria-hidden="true" />
          )}
          <div>
            <span id={`${cardId}-engine`}>交换引擎</span>
            <strong>{swapStatusText(view.swapStatus, targetLabel)}</strong>
            {attempts && <small>{attempts}</small>}
          </div>
        </article>
      </div>

      <div className="mayhem-target-bar">
        <div>
          <strong>本局预定目标</strong>
          <span>交换开放后会持续尝试获取这个英雄</span>
        </div>
        <div className={`mayhem-target-card${target > 0 ? " filled" : ""}`}>
          {target > 0 ? (
            <>
              <ChampionIcon championId={target} size={34} loading="lazy" />
              <div>
                <small>已预定</small>
                <strong>{targetLabel}</strong>
              </div>
            </>
          ) : (
            <span>尚未选择</span>
          )}
        </div>
        {target > 0 && (
          <button type="button" className="mayhem-clear-target" {...inactiveProps(busy)} onClick={clearTarget}>
            <X size={13} aria-hidden="true" />
            清除预定
          </button>
        )}
      </div>

      <div className="mayhem-candidate-head">
        <h3>实时候选英雄</h3>
        <span>{candidateLine}</span>
        {view.swapStatus === "target_taken" && <span className="mayhem-taken-warning">目标已被其他玩家取走</span>}
      </div>
      {showCandidates ? (
        <div className="mayhem-candidate-grid">
          {view.championIds.map((id) => {
            const held = id === view.localChampionId;
            const reserved = id === target;
            const classes = [reserved ? "selected" : "", id === view.activeTargetId ? "active-target" : ""]
              .filter(Boolean)
              .join(" ");
            return (
              <button
                type="button"
                key={id}
                data-champion-id={id}
                className={classes || undefined}
                disabled={held}
                // reserve() itself does nothing while busy.
                {...inactiveProps(busy)}
                onClick={() => void reserve(id)}
              >
                <ChampionIcon championId={id} size={48} loading="lazy" />
                {reserved && <Check size={14} className="mayhem-candidate-check" aria-hidden="true" />}
                <strong>{championLabel(id, names, kChampionPlaceholder)}</strong>
                <small>{held ? "当前持有" : reserved ? "已预定" : "点击预定"}</small>
              </button>
            );
          })}
        </div>
      ) : (
        <div className="mayhem-candidate-empty">
          <Swords size={26} aria-hidden="true" />
          <strong>等待候选席</strong>
          <span>这里会显示本局客户端实时提供的全部候选英雄。</span>
        </div>
      )}
    </section>
  );
}
