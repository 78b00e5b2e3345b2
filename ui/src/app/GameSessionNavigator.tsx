import { useEffect, useRef } from "react";
import { getGameSessionContext } from "../services/commands";
import { onModeResolved } from "../services/events";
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

export interface GameSessionNavigatorProps {
  onContext: (ctx: GameSessionContext) => void;
  onNavigate: (route: StoredRoute) => void;
}

export function GameSessionNavigator({ onContext, onNavigate }: GameSessionNavigatorProps) {
  // Kept in refs: the parent may hand new functions on every render, and the subscription and
  // first load below must run once per mount, not once per render.
  const onContextRef = useRef(onContext);
  const onNavigateRef = useRef(onNavigate);
  onContextRef.current = onContext;
  onNavigateRef.current = onNavigate;
  // Lives as long as the main interface; kept across remounts of this component as well.
  const memory = useRef<NavigatorMemory>({ handledSessionIds: [] });

  useEffect(() => {
    let gone = false;
    let retry: ReturnType<typeof setTimeout> | undefined;

    const handle = (ctx: GameSessionContext) => {
      if (gone) return;
      onContextRef.current(ctx);
      if (retry !== undefined) {
        clearTimeout(retry);
        retry = undefined;
      }
      const decision = decideNavigation(memory.current, ctx, Date.now());
      if (decision.kind === "wait") {
        retry = setTimeout(() => {
          retry = undefined;
          handle(ctx);
        }, decision.delayMs);
      } else if (decision.kind === "navigate") {
        onNavigateRef.current(decision.route);
      }
    };

    getGameSessionContext().then(
      (ctx) => {
        if (ctx && typeof ctx === "object") handle(ctx);
      },
      () => {},
    );
    const sub = onModeResolved(handle);
    return () => {
      gone = true;
      sub.end();
      if (retry !== undefined) clearTimeout(retry);
    };
  }, []);

  return null;
}
