// A backend call repeated while a page shows its answer. At most one call of a cycle is in
// flight: the next one starts `intervalMs` after the last one settled, so a slow backend is
// asked less often instead of piling calls up on its workers. A change of `deps` (or of
// `enabled`, `repeat`) ends the cycle: its timer stops and answers still on their way are
// dropped; a new cycle starts at once.
import { useEffect, useEffectEvent, useState } from "react";

export interface PolledCall<T> {
  enabled: boolean;
  /** Ask again after each settled call; false asks once per cycle. */
  repeat: boolean;
  intervalMs: number;
  call: () => Promise<T>;
  onReply: (reply: T) => void;
  onError: (failure: unknown) => void;
}

/** True while a call of the running cycle is in flight. */
export function usePolledCall<T>(options: PolledCall<T>, deps: readonly unknown[]): boolean {
  const { enabled, repeat, intervalMs } = options;
  const [loading, setLoading] = useState(false);
  const call = useEffectEvent(() => options.call());
  const onReply = useEffectEvent((reply: T) => options.onReply(reply));
  const onError = useEffectEvent((failure: unknown) => options.onError(failure));

  useEffect(() => {
    if (!enabled) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tick = async () => {
      await Promise.resolve();
      if (!live) return;
      setLoading(true);
      try {
        const reply = await call();
        if (live) onReply(reply);
      } catch (failure) {
        if (live) onError(failure);
      } finally {
        if (live) {
          setLoading(false);
          if (repeat) timer = setTimeout(() => void tick(), intervalMs);
        }
      }
    };
    void tick();
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's deps decide when a cycle starts
  }, [enabled, repeat, intervalMs, ...deps]);

  return enabled && loading;
}
