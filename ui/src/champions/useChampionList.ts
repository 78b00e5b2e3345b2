// The champion catalogue as the pages read it: one list for the whole interface, however many
// pages (or parts of one page) show it, so that one ask serves them all. Without it a page's
// champion controls are dead (nothing to add, pick or name from), and the first start with the
// game-data mirror down has no copy to answer with; so while no answer has come, it is asked
// for again: soon at first, then less and less often, up to every 5 minutes, so that a program
// left offline stays idle. A page that needs it asks at once when it opens (joining an ask on
// its way) and starts the back-off again, and the window asks at once when it is shown again.
// A failure that says what the last one said changes nothing that is shown, so it renders
// nothing.
import { useEffect, useState, useSyncExternalStore } from "react";
import type { ChampionEntry } from "../services/types";
import { retryDelay, type CommandState, type UseCommand } from "../services/useCommand";
import { listChampions } from "./commands";

/** The delays before each new ask after a failure; the last one repeats. */
export const kChampionRetryMs: readonly number[] = [2000, 4000, 8000, 30000, 120000, 300000];

type ListState = CommandState<ChampionEntry[]>;

let shown: ListState = { data: undefined, error: undefined, loading: false };
const listeners = new Set<() => void>();
// Mounted hooks: the retries run only while a page shows the list.
let users = 0;
// The ask on its way and its number: a later `set` outdates it.
let asking: Promise<void> | undefined;
let sequence = 0;
let answered = false;
let failedInARow = 0;
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let watchingVisibility = false;

function publish(next: ListState): void {
  if (next.data === shown.data && next.error === shown.error && next.loading === shown.loading) return;
  shown = next;
  for (const listener of [...listeners]) listener();
}

function stopRetry(): void {
  if (retryTimer !== undefined) clearTimeout(retryTimer);
  retryTimer = undefined;
}

function scheduleRetry(): void {
  stopRetry();
  if (users === 0 || answered) return;
  retryTimer = setTimeout(() => {
    retryTimer = undefined;
    void ask(true);
  }, retryDelay(kChampionRetryMs, failedInARow));
}

/** A retry leaves `loading` as it is: the pages stay as the failure left them until an answer. */
function ask(retry: boolean): Promise<void> {
  if (!retry && !shown.loading) publish({ ...shown, loading: true });
  if (asking) return asking;
  stopRetry();
  const mine = ++sequence;
  const settle = (next: () => void) => {
    if (mine !== sequence) return;
    asking = undefined;
    next();
  };
  asking = listChampions().then(
    (data) =>
      settle(() => {
        answered = true;
        failedInARow = 0;
        publish({ data, error: undefined, loading: false });
      }),
    (error: unknown) =>
      settle(() => {
        publish({ data: shown.data, error, loading: false });
        if (!answered) {
          failedInARow += 1;
          scheduleRetry();
        }
      }),
  );
  return asking;
}

function onVisibility(): void {
  if (document.visibilityState === "visible" && retryTimer !== undefined) void ask(true);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const read = () => shown;
const reload = () => ask(false);
const set = (data: ChampionEntry[] | undefined) => {
  ++sequence;
  asking = undefined;
  answered = data !== undefined;
  failedInARow = 0;
  stopRetry();
  publish({ data, error: undefined, loading: false });
};

/** `loading` is true from a page's first render until the ask its opening made has settled. */
export function useChampionList(): UseCommand<ChampionEntry[]> {
  const state = useSyncExternalStore(subscribe, read);
  const [opening, setOpening] = useState(true);
  useEffect(() => {
    let live = true;
    users += 1;
    if (!watchingVisibility) {
      watchingVisibility = true;
      document.addEventListener("visibilitychange", onVisibility);
    }
    // A page that opens starts the back-off from its beginning, as it asks at once.
    if (!answered) failedInARow = 0;
    void ask(false).then(() => {
      if (live) setOpening(false);
    });
    return () => {
      live = false;
      users -= 1;
      if (users === 0) stopRetry();
    };
  }, []);
  return { ...state, loading: opening || state.loading, reload, set };
}
