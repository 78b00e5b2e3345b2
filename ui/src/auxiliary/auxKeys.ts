// The keys of the automation record the automation page's parts edit.
import type { AuxConfig } from "../services/types";

export type BoolKey = {
  [K in keyof AuxConfig]-?: AuxConfig[K] extends boolean | undefined ? K : never;
}[keyof AuxConfig];
export type ListKind = "Pick" | "Ban";
export type LaneSuffix = "Default" | "Top" | "Jug" | "Mid" | "Bot" | "Sup";
export type ListKey = `auto${ListKind}${LaneSuffix}`;

/** Puts the record with one key changed through the save rule. */
export type AuxChange = <K extends keyof AuxConfig>(key: K, value: AuxConfig[K]) => void;

/** At most `max` UTF-16 code units, never ending in half of a surrogate pair. */
export function cutText(value: string, max: number): string {
  if (value.length <= max) return value;
  const cut = value.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}
