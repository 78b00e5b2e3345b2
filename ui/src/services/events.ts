// Event subscriptions. A subscription's owner keeps a "gone" mark: once it is set, the
// listener does nothing, even for an event already on its way.
import { useEffect, useEffectEvent } from "react";
import { listen } from "../bridge";
import type { GameSessionContext, LcuStatus } from "./types";

export const kEvents = {
  modeResolved: "game-session://mode-resolved",
  lcuStatus: "lcu://status",
  navigate: "quor://navigate",
  careerUpdated: "career://updated",
  lcuGame: "lcu://game",
  mayhemRecommendationsUpdated: "mayhem://recommendations-updated",
  mayhemOverlayData: "mayhem://overlay-data",
  /** An opener of the logs folder that failed after the command's reply; its failure's text. */
  logsDirOpenFailed: "logs-dir://open-failed",
} as const;

export interface Subscription {
  end(): void;
  /** For a state event: the next payload reaches the listener even when it equals the last one. */
  forgetLast(): void;
}

export interface PayloadMeta {
  /** The state the page received before the subscription, handed on at subscribe. */
  replayed: boolean;
}

// Events that carry a whole state, repeated by the backend while nothing changes: a listener
// is handed such a payload only when it differs from the last one it got, so an idle page does
// not parse or render every few seconds; and it gets at once the state the page received before
// it subscribed.
const kStateEvents: ReadonlySet<string> = new Set([kEvents.lcuStatus, kEvents.lcuGame, kEvents.mayhemOverlayData]);

/** Subscribes; the listener gets the payload alone and stops the moment `end` is called. */
export function subscribe<T>(event: string, listener: (payload: T, meta: PayloadMeta) => void): Subscription {
  let gone = false;
  const unlisten = listen(
    event,
    (payload, meta) => {
      if (!gone) listener(payload as T, meta);
    },
    { changesOnly: kStateEvents.has(event), latest: kStateEvents.has(event) },
  );
  return {
    end() {
      gone = true;
      unlisten();
    },
    forgetLast: () => unlisten.forgetLast(),
  };
}

export const onModeResolved = (listener: (ctx: GameSessionContext) => void) =>
  subscribe<GameSessionContext>(kEvents.modeResolved, listener);
export const onLcuStatus = (listener: (status: LcuStatus) => void) =>
  subscribe<LcuStatus>(kEvents.lcuStatus, listener);
export const onNavigate = (listener: (route: unknown) => void) => subscribe<unknown>(kEvents.navigate, listener);
export const onCareerUpdated = (listener: (puuid: string) => void) =>
  subscribe<string>(kEvents.careerUpdated, listener);
export const onLcuGame = (listener: (snapshot: unknown, meta: PayloadMeta) => void) =>
  subscribe<unknown>(kEvents.lcuGame, listener);
export const onMayhemRecommendationsUpdated = (listener: (key: string) => void) =>
  subscribe<string>(kEvents.mayhemRecommendationsUpdated, listener);
export const onMayhemOverlayData = (listener: (payload: unknown) => void) =>
  subscribe<unknown>(kEvents.mayhemOverlayData, listener);

/**
 * Subscribes for the lifetime of the component. The listener is an effect event that always
 * sees the latest render, so an inline function does not end and renew the subscription on
 * every render.
 */
export function useEvent<T>(event: string, listener: (payload: T) => void): void {
  const onPayload = useEffectEvent(listener);
  useEffect(() => {
    const sub = subscribe<T>(event, (payload) => onPayload(payload));
    return () => sub.end();
  }, [event]);
}
