import type { AuxConfig } from "../services/types";

// The store refuses a whole automation record when one of its champion lists
// breaks its rules, and a hand-edited config.json may hold such lists. Every
// page that saves the whole record cleans it first, so one bad list cannot
// block every switch. Key order and every other member stay as received.

export const PRIORITY_LIST_KEYS = [
  "autoPickDefault",
  "autoPickTop",
  "autoPickJug",
  "autoPickMid",
  "autoPickBot",
  "autoPickSup",
  "autoBanDefault",
  "autoBanTop",
  "autoBanJug",
  "autoBanMid",
  "autoBanBot",
  "autoBanSup",
] as const satisfies readonly (keyof AuxConfig)[];

export const MAX_PRIORITY_IDS = 64;
export const MAX_BACKUP_IDS = 2;
export const MAX_CHAMPION_ID = 100000;

function isChampionId(value: unknown): value is number {
  return Number.isInteger(value) && (value as number) >= 1 && (value as number) <= MAX_CHAMPION_ID;
}

/** Champion ids in 1..100000, first occurrence kept, at most `max`; a non-list gives []. */
export function cleanChampionIds(value: unknown, max: number): number[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<number>();
  const out: number[] = [];
  for (const id of value) {
    if (out.length >= max) break;
    if (!isChampionId(id) || seen.has(id)) continue;
    seen.add(id);
    out.push(id);
  }
  return out;
}

export function cleanAuxConfig(cfg: AuxConfig): AuxConfig {
  const out: AuxConfig = { ...cfg };
  for (const key of PRIORITY_LIST_KEYS) {
    out[key] = cleanChampionIds(cfg[key], MAX_PRIORITY_IDS);
  }
  if ("mayhemBenchSwapBackupIds" in cfg) {
    out.mayhemBenchSwapBackupIds = cleanChampionIds(cfg.mayhemBenchSwapBackupIds, MAX_BACKUP_IDS);
  }
  if ("mayhemBenchSwapChampionId" in cfg) {
    const id = cfg.mayhemBenchSwapChampionId;
    out.mayhemBenchSwapChampionId =
      Number.isInteger(id) && (id as number) >= 0 && (id as number) <= MAX_CHAMPION_ID
        ? (id as number)
        : 0;
  }
  return out;
}
