// Loading data from a backend command with the "newest request wins" rule: every load gets a
// sequence number, and an answer (or failure) is applied only while its load is still the
// newest one and the component is still mounted. Pages use this instead of hand-written
// `.then` chains with `mounted` guards. Data a page cannot do without may be asked for again
// after a failure (`retryMs`), so that what its absence made dead comes back by itself.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

export interface CommandState<T> {
  /** The last applied answer; undefined until one arrived. */
  data: T | undefined;
  /** The error of the last applied failure, cleared by the next applied answer. */
  error: unknown;
  /** True while the newest load has not settled. */
  loading: boolean;
}

export interface UseCommand<T> extends CommandState<T> {
  /** Starts a new load; older loads still on their way are dropped when they settle. */
  reload: () => Promise<void>;
  /** Replaces the shown data (an optimistic change, an event payload); drops loads on their way. */
  set: (data: T | undefined) => void;
}

export interface UseCommandOptions<T> {
  /** Load on mount and whenever `deps` change (default true). */
  auto?: boolean;
  /**
   * Called with each answer as it is applied (never with a dropped one), for what a page does
   * beside showing it; read through a ref like `load`.
   */
  onData?: (data: T) => void;
  /** Called with each failure as it is applied (never with a dropped one), retries' included. */
  onError?: (error: unknown) => void;
  /**
   * While no answer has been applied, a failure starts the next load after the next of these
   * delays (the last one repeated), and the page's becoming visible again starts one at once.
   * A retry leaves `loading` false: the page stays as the failure left it until an answer comes.
   */
  retryMs?: readonly number[];
}

/** The delay before the next ask after `failures` failures in a row: the last delay repeats. */
export function retryDelay(retryMs: readonly number[], failures: number): number {
  return retryMs[Math.min(failures, retryMs.length) - 1];
}

/**
 * `load` is read through a ref, so a new function on every render neither reloads nor
 * loops; `deps` decide when an automatic load starts again, and the lint checks them against
 * what `load` uses (exhaustive-deps knows this hook).
 */
export function useCommand<T>(
  load: () => Promise<T>,
  deps: readonly unknown[] = [],
  options: UseCommandOptions<T> = {},
): UseCommand<T> {
  const auto = options.auto ?? true;
  const [state, setState] = useState<CommandState<T>>({ data: undefined, error: undefined, loading: auto });
  const loadRef = useRef(load);
  const onDataRef = useRef(options.onData);
  const onErrorRef = useRef(options.onError);
  // A layout effect runs before the automatic load below, so that load already sees this
  // render's function.
  useLayoutEffect(() => {
    loadRef.current = load;
    onDataRef.current = options.onData;
    onErrorRef.current = options.onError;
  });
  const sequence = useRef(0);
  const mounted = useRef(true);
  // Failures applied while no answer stands: what the retry counts.
  const [failedInARow, setFailedInARow] = useState(0);
  const answered = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (retry: boolean) => {
    const mine = ++sequence.current;
    if (!retry) setState((s) => (s.loading ? s : { ...s, loading: true }));
    try {
      const data = await loadRef.current();
      if (mounted.current && mine === sequence.current) {
        answered.current = true;
        setState({ data, error: undefined, loading: false });
        setFailedInARow(0);
        onDataRef.current?.(data);
      }
    } catch (error) {
      if (mounted.current && mine === sequence.current) {
        setState((s) => ({ data: s.data, error, loading: false }));
        if (!answered.current) setFailedInARow((n) => n + 1);
        onErrorRef.current?.(error);
      }
    }
  }, []);
  const reload = useCallback(() => run(false), [run]);

  const set = useCallback((data: T | undefined) => {
    ++sequence.current;
    answered.current = data !== undefined;
    setState({ data, error: undefined, loading: false });
    setFailedInARow(0);
  }, []);

  const retryMs = options.retryMs;
  const retrying = retryMs !== undefined && retryMs.length > 0 && failedInARow > 0;
  const delay = retrying ? retryDelay(retryMs, failedInARow) : 0;
  useEffect(() => {
    if (!retrying) return;
    const again = () => {
      clearTimeout(timer);
      void run(true);
    };
    const timer = setTimeout(again, delay);
    const onVisible = () => {
      if (document.visibilityState === "visible") again();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
    // failedInARow: each failure schedules the next retry, also one with the same delay.
  }, [retrying, delay, failedInARow, run]);

  useEffect(() => {
    if (auto) void reload();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's deps decide (checked at the caller)
  }, [auto, reload, ...deps]);

  return { ...state, reload, set };
}

