import type { LucideIcon } from "lucide-react";
import { History, Map as MapIcon, Snowflake, Trophy } from "lucide-react";
import type { StoredRoute } from "./routes";

export interface ModeEntry {
  id: "rift" | "aram" | "classic" | "arena";
  labelKey: "modes.rift" | "modes.aram" | "modes.classic" | "modes.arena";
  route: StoredRoute;
  icon: LucideIcon;
  visibleInNavigation: boolean;
}

export const ModeRegistry: readonly ModeEntry[] = [
  { id: "rift", labelKey: "modes.rift", route: "rift", icon: MapIcon, visibleInNavigation: true },
  { id: "aram", labelKey: "modes.aram", route: "aram", icon: Snowflake, visibleInNavigation: true },
  { id: "classic", labelKey: "modes.classic", route: "classic", icon: History, visibleInNavigation: true },
  { id: "arena", labelKey: "modes.arena", route: "arena", icon: Trophy, visibleInNavigation: true },
];

/** The entry of a mode id; "unknown" and any other id match none. */
export function findMode(id: string | null | undefined): ModeEntry | undefined {
  return ModeRegistry.find((entry) => entry.id === id);
}
