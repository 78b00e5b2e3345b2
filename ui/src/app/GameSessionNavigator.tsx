import { useEffect, useEffectEvent, useRef } from "react";
import { getGameSessionContext } from "../services/commands";
import { onModeResolved } from "../services/events";
import type { GameSessionContext } from "../services/types";
import type { StoredRoute } from "./routes";
import { decideNavigation, type NavigatorMemory } from "./sessionNavigation";

export interface GameSessionNavigatorProps {
  onContext: (ctx: GameSessionContext) => void;
  onNavigate: (route: StoredRoute) => void;
}

export function GameSessionNavigator({ onContext, onNavigate }: GameSessionNavigatorProps) {
  // Effect events: the parent may hand new functions on every render, and the subscription and
  // first load below must run once per mount, not once per render.
  const contextArrived = useEffectEvent(onContext);
  const navigate = useEffectEvent(onNavigate);
  // Lives as long as the main interface; kept across remounts of this component as well.
  const memory = useRef<NavigatorMemory>({ handledSessionIds: [] });

  useEffect(() => {
    let gone = false;
    let retry: ReturnType<typeof setTimeout> | undefined;

    const handle = (ctx: GameSessionContext) => {
      if (gone) return;
      contextArrived(ctx);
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
        navigate(decision.route);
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
