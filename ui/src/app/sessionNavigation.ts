import type { GameSessionContext } from "../services/types";
import { findMode } from "./modeRegistry";
import type { StoredRoute } from "./routes";

const kActivePhases = new Set(["ChampSelect", "GameStart", "InProgress", "Reconnect"]);
const kHandledLimit = 32;
// A session whose mode the backend cannot classify yet gets this long for a better answer
// before the interface settles for the generic game page.
const kUnknownGraceMs = 2500;

export interface NavigatorMemory {
  handledSessionIds: string[];
  pendingUnknown?: { sessionId: string; firstSeenAt: number };
}

export type NavigatorDecision =
  | { kind: "none" }
  | { kind: "wait"; delayMs: number }
  | { kind: "navigate"; route: StoredRoute };

/**
 * Decides what one context means for navigation and updates the memory. Each game session
 * moves the interface at most once, at the first moment its context is active.
 */
export function decideNavigation(memory: NavigatorMemory, ctx: GameSessionContext, now: number): NavigatorDecision {
  const sessionId = ctx.sessionId;
  if (!sessionId || !kActivePhases.has(ctx.phase ?? "")) return { kind: "none" };
  if (memory.handledSessionIds.includes(sessionId)) return { kind: "none" };
  if (ctx.mode === "unknown") {
    const firstSeenAt =
      memory.pendingUnknown?.sessionId === sessionId ? memory.pendingUnknown.firstSeenAt : now;
    const waited = now - firstSeenAt;
    if (waited < kUnknownGraceMs) {
      memory.pendingUnknown = { sessionId, firstSeenAt };
      return { kind: "wait", delayMs: kUnknownGraceMs - waited };
    }
  }
  memory.handledSessionIds = [...memory.handledSessionIds, sessionId].slice(-kHandledLimit);
  memory.pendingUnknown = undefined;
  return { kind: "navigate", route: findMode(ctx.mode)?.route ?? "game" };
}
