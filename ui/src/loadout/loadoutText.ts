// Texts shared by the loadout and ranked pages (fixed Chinese in both languages).

export type Lane = "TOP" | "JUNGLE" | "MIDDLE" | "BOTTOM" | "UTILITY";
export const kLanes: readonly Lane[] = ["TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"];

export const kLaneLabels: Record<Lane, string> = {
  TOP: "上路",
  JUNGLE: "打野",
  MIDDLE: "中路",
  BOTTOM: "下路",
  UTILITY: "辅助",
};

export const laneLabel = (lane: unknown): string | undefined =>
  typeof lane === "string" && lane in kLaneLabels ? kLaneLabels[lane as Lane] : undefined;

/**
 * Text without markup: every "<...>" run is dropped by a scan (never parsed as HTML, so nothing
 * in it can load or run), runs of white space become one space, the ends are trimmed. A "<"
 * without a closing ">" is kept as text.
 */
export function plainText(value: unknown): string {
  if (typeof value !== "string") return "";
  let out = "";
  let i = 0;
  while (i < value.length) {
    const ch = value[i];
    if (ch === "<") {
      const close = value.indexOf(">", i + 1);
      if (close >= 0) {
        out += " ";
        i = close + 1;
        continue;
      }
    }
    out += ch;
    i += 1;
  }
  return out.replace(/\s+/g, " ").trim();
}

/** The lane a champion chosen by hand starts with: its first listed lane, else MIDDLE. */
export function startLane(positions: unknown): Lane {
  const first = Array.isArray(positions) && typeof positions[0] === "string" ? positions[0].toUpperCase() : "";
  return first === "TOP" || first === "JUNGLE" || first === "BOTTOM" || first === "UTILITY" ? first : "MIDDLE";
}
