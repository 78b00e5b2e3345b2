import type { GameSessionContext } from "../services/types";

export const kRouteKeys = [
  "start",
  "career",
  "patch",
  "search",
  "game",
  "rift",
  "aram",
  "classic",
  "arena",
  "mayhem",
  "auxiliary",
  "settings",
] as const;

export type RouteKey = (typeof kRouteKeys)[number];
/** The routes that can be stored: "career" always arrives as "start". */
export type StoredRoute = Exclude<RouteKey, "career">;

export function isRouteKey(value: unknown): value is RouteKey {
  return typeof value === "string" && (kRouteKeys as readonly string[]).includes(value);
}

export function storedRoute(route: RouteKey): StoredRoute {
  return route === "career" ? "start" : route;
}

export type ReturnTarget =
  | { route: "start"; gameId: number }
  | { route: "search"; name: string; gameId: number }
  | { route: "game"; gameId: number; focusPuuid: string };

export interface SearchRequest {
  requestId: number;
  name: string;
  returnTarget?: ReturnTarget;
  initialGameId?: number;
}

export interface DashboardRequest {
  requestId: number;
  gameId: number;
}

export interface GameRequest {
  requestId: number;
  gameId: number;
  focusPuuid: string;
}

/** The context of the Mayhem route, which is opened by hand rather than by a live game. */
export const kManualMayhemContext: GameSessionContext = {
  sessionId: "manual-mayhem",
  mode: "aram",
  variant: "mayhem",
  queueId: 2400,
  phase: "None",
  capabilities: [],
};
