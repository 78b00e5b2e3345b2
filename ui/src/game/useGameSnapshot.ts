// Following the live game while connected: one get_game_snapshot per run (at creation and on a
// change of `connected` or `pid`) and every "lcu://game" payload after it. A run's answer can be
// older than a payload that came while it was on its way, so once a payload is applied, that
// run's answer and failure are dropped. The last payload replayed at subscribe came before the
// run (it may be another client's game): it shows, but belongs to no run. A payload identical to the last applied one changes
// nothing (no render, no image requests); a payload that is no object is ignored.
import { useEffect, useState } from "react";
import { getGameSnapshot } from "../services/commands";
import { onLcuGame } from "../services/events";
import type { GameSnapshotDto } from "../services/types";
import { kEmptySnapshot, readSnapshot } from "./snapshot";

/** The key of one follow run: empty while disconnected. */
export const followKey = (connected: boolean, pid: unknown) => (connected ? `pid:${String(pid ?? "")}` : "");

export function useGameSnapshot(connected: boolean, pid: unknown): GameSnapshotDto {
  const [snapshot, setSnapshot] = useState<GameSnapshotDto>(kEmptySnapshot);
  const key = followKey(connected, pid);
  // Losing the connection shows the empty snapshot at once (adjusted during render, so no
  // frame shows the old players).
  const [runKey, setRunKey] = useState(key);
  if (runKey !== key) {
    setRunKey(key);
    if (!key) setSnapshot(kEmptySnapshot);
  }

  useEffect(() => {
    if (!key) return;
    let live = true;
    let payloadApplied = false;
    let answered = false;
    let lastText: string | undefined;
    const apply = (value: unknown, textOf: string) => {
      if (textOf === lastText) return;
      lastText = textOf;
      setSnapshot(readSnapshot(value) ?? kEmptySnapshot);
    };
    const subscription = onLcuGame((payload, { replayed }) => {
      if (!live || readSnapshot(payload) === undefined || (replayed && answered)) return;
      if (!replayed) payloadApplied = true;
      apply(payload, JSON.stringify(payload));
    });
    getGameSnapshot().then(
      (reply) => {
        answered = true;
        if (live && !payloadApplied) apply(reply, JSON.stringify(reply));
      },
      () => {
        answered = true;
        if (live && !payloadApplied) apply(kEmptySnapshot, "");
      },
    );
    return () => {
      live = false;
      subscription.end();
    };
  }, [key]);

  return snapshot;
}
