// The automation record as the automation page edits it: the save rule with its roll-back,
// one save at a time, and the latest value typed during a save sent after it.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { cleanAuxConfig } from "../shared/auxConfigClean";
import { getAuxConfig, setAuxConfig } from "../services/commands";
import { errorText } from "../services/errorText";
import type { AuxConfig } from "../services/types";

export type SaveState = "idle" | "saving" | "saved" | "error";

export const kAuxDefaults: AuxConfig = {
  autoAccept: false,
  autoAcceptDelay: 0,
  autoReconnect: false,
  autoPick: false,
  autoComplete: false,
  autoPickDefault: [],
  autoPickTop: [],
  autoPickJug: [],
  autoPickMid: [],
  autoPickBot: [],
  autoPickSup: [],
  autoBan: false,
  autoBanDelay: 0,
  autoBanDefault: [],
  autoBanTop: [],
  autoBanJug: [],
  autoBanMid: [],
  autoBanBot: [],
  autoBanSup: [],
  autoAcceptCeilSwap: false,
  autoAcceptChampTrade: false,
  autoMayhemBenchSwap: false,
  mayhemBenchSwapChampionId: 0,
  mayhemBenchSwapBackupIds: [],
  lobbyName: "沃恩助手 Practice",
  lobbyPassword: "",
};

const kHidden = "••••";

/** The text with every non-empty secret replaced: the lobby password never reaches a toast. */
export function redact(text: string, secrets: readonly string[]): string {
  let out = text;
  for (const secret of secrets) if (secret) out = out.split(secret).join(kHidden);
  return out;
}

/** A typed delay: not a number gives 0, then limited to 0..max. A fraction stays as typed. */
export function delayValue(typed: string, max: number): number {
  const value = Number(typed);
  if (!Number.isFinite(value) || typed.trim() === "") return 0;
  return Math.min(max, Math.max(0, value));
}

export interface AuxEditor {
  edited: AuxConfig;
  /** True once a stored record was read; the setting controls stay disabled before. */
  readable: boolean;
  loading: boolean;
  saveState: SaveState;
  /** Puts a whole new record through the save rule. */
  change: (next: AuxConfig) => void;
  /** Changes the shown record only (typing in a lobby field). */
  edit: (next: AuxConfig) => void;
  /** Saves a lobby edit not yet saved and waits for every save on its way: true when all landed. */
  flush: () => Promise<boolean>;
  /** The lobby passwords in play, for `redact`. */
  secrets: () => string[];
}

const same = (a: AuxConfig, b: AuxConfig) => JSON.stringify(a) === JSON.stringify(b);

export function useAuxEditor(): AuxEditor {
  const [edited, setEdited] = useState<AuxConfig>(kAuxDefaults);
  const [readable, setReadable] = useState(false);
  const [loading, setLoading] = useState(true);
  const [saveState, setSaveState] = useState<SaveState>("idle");
  // What handlers read: the last stored and shown records, the save on its way (resolves true
  // when it and every save queued behind it landed) and the record typed while it runs.
  const stored = useRef<AuxConfig>(kAuxDefaults);
  const shown = useRef<AuxConfig>(kAuxDefaults);
  const running = useRef<Promise<boolean> | null>(null);
  const pending = useRef<AuxConfig | null>(null);
  const canSave = useRef(false);

  const show = useCallback((record: AuxConfig) => {
    shown.current = record;
    setEdited(record);
  }, []);

  useEffect(() => {
    let gone = false;
    void getAuxConfig().then(
      (record) => {
        if (gone || record === null || typeof record !== "object") return;
        const clean = cleanAuxConfig({ ...kAuxDefaults, ...record });
        stored.current = clean;
        canSave.current = true;
        show(clean);
        setReadable(true);
      },
      () => undefined,
    ).finally(() => !gone && setLoading(false));
    return () => {
      gone = true;
    };
  }, [show]);

  const secrets = useCallback(
    () => [shown.current.lobbyPassword, stored.current.lobbyPassword, pending.current?.lobbyPassword ?? ""],
    [],
  );

  // One save and then, if something was typed meanwhile, the latest typed record.
  const save = useCallback(
    async (first: AuxConfig): Promise<boolean> => {
      let next = first;
      for (;;) {
        const previous = stored.current;
        setSaveState("saving");
        try {
          await setAuxConfig(next);
        } catch (failure) {
          // The whole record falls back, with whatever was typed during this save.
          pending.current = null;
          show(previous);
          setSaveState("error");
          toast.error(redact(errorText(failure), [next.lobbyPassword, previous.lobbyPassword]));
          return false;
        }
        stored.current = next;
        const queued = pending.current;
        pending.current = null;
        if (!queued || same(queued, next)) {
          setSaveState("saved");
          return true;
        }
        next = queued;
      }
    },
    [show],
  );

  const change = useCallback(
    (next: AuxConfig) => {
      // Defaults never overwrite a record that could not be read.
      if (!canSave.current) return;
      const clean = cleanAuxConfig(next);
      show(clean);
      if (running.current) {
        pending.current = clean;
        return;
      }
      if (same(clean, stored.current)) return;
      const chain = save(clean).finally(() => {
        if (running.current === chain) running.current = null;
      });
      running.current = chain;
    },
    [save, show],
  );

  const edit = useCallback((next: AuxConfig) => show(next), [show]);

  const flush = useCallback(async () => {
    if (running.current && !(await running.current)) return false;
    const record = shown.current;
    const current = stored.current;
    if (record.lobbyName !== current.lobbyName || record.lobbyPassword !== current.lobbyPassword) {
      change(record);
      if (running.current && !(await running.current)) return false;
    }
    return true;
  }, [change]);

  return { edited, readable, loading, saveState, change, edit, flush, secrets };
}
