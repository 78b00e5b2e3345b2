// The game phase of the client a status names, from the snapshot and then its "lcu://game"
// payloads; "None" while disconnected, and any other client's phase counts as "None".
import { useEffect, useState } from "react";
import { getGameSnapshot } from "../services/commands";
import { onLcuGame } from "../services/events";
import type { LcuStatus } from "../services/types";

export function useClientPhase(status: LcuStatus): string {
  const connected = status.connected;
  const pid = status.pid ?? null;
  const clientKey = connected ? `pid:${pid ?? ""}` : "";
  const [phaseOf, setPhaseOf] = useState<{ key: string; phase: string }>({ key: "", phase: "None" });
  useEffect(() => {
    if (!clientKey) return;
    let gone = false;
    const take = (snapshot: unknown) => {
      if (gone) return;
      const value = snapshot !== null && typeof snapshot === "object" ? (snapshot as { phase?: unknown }).phase : undefined;
      setPhaseOf({ key: clientKey, phase: typeof value === "string" && value ? value : "None" });
    };
    getGameSnapshot().then(take, () => take(null));
    const sub = onLcuGame(take);
    return () => {
      gone = true;
      sub.end();
    };
  }, [clientKey]);
  return connected && phaseOf.key === clientKey ? phaseOf.phase : "None";
}
