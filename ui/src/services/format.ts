// Formatters shared by the pages. Pure functions; the language is passed in where it matters.
import type { RankQueueDto } from "./types";

export const kMissing = "—";

/** Whole minutes (never split into hours), a colon, two-digit seconds: 3725 gives "62:05". */
export function formatDuration(seconds: number): string {
  const total = Math.max(0, Math.floor(seconds));
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return `${minutes}:${String(rest).padStart(2, "0")}`;
}

export function formatKda(kills: number, deaths: number, assists: number): string {
  return `${kills}/${deaths}/${assists}`;
}

export function kdaRatio(kills: number, deaths: number, assists: number): number {
  return (kills + assists) / Math.max(1, deaths);
}

/** Nearest whole percent with halves up, in integers so that 12.5 % is never 12. */
export function winRatePercent(wins: number, losses: number): number {
  const total = wins + losses;
  if (total <= 0) return 0;
  return Math.floor((wins * 200 + total) / (2 * total));
}

// One formatter per language: building one costs far more than using it, and a page of
// matches formats fifty times per render.
const matchTimeFormats = new Map<string, Intl.DateTimeFormat>();

/** Month, day, hour and minute in the language's own order; no year. */
export function formatMatchTime(ms: number | null | undefined, language = "zh-CN"): string {
  if (!ms) return kMissing;
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return kMissing;
  let format = matchTimeFormats.get(language);
  if (!format) {
    format = new Intl.DateTimeFormat(language, {
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    });
    matchTimeFormats.set(language, format);
  }
  return format.format(date);
}

export function formatFileSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes)) return kMissing;
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const kQueueKeys: Record<number, string> = {
  420: "solo",
  440: "flex",
  450: "aram",
  2400: "aramMayhem",
  400: "normal",
  430: "normal",
  480: "normal",
  490: "normal",
};

/** A key of the `queues` text group for a queue id and the backend's own queue key. */
export function queueNameKey(queueId: number | null | undefined, queueKey?: string | null): string {
  const known = queueId === null || queueId === undefined ? undefined : kQueueKeys[queueId];
  if (known) return known;
  return queueKey ? queueKey : "other";
}

export const TierNames: Readonly<Record<string, string>> = {
  IRON: "黑铁",
  BRONZE: "青铜",
  SILVER: "白银",
  GOLD: "黄金",
  PLATINUM: "铂金",
  EMERALD: "翡翠",
  DIAMOND: "钻石",
  MASTER: "大师",
  GRANDMASTER: "宗师",
  CHALLENGER: "最强王者",
};

export function rankText(rank: RankQueueDto | null | undefined, fallback: string, language = "en"): string {
  const tier = rank?.tier ?? "";
  if (!tier) return fallback;
  const chinese = language.toLowerCase().startsWith("zh");
  const tierName = chinese ? (TierNames[tier.toUpperCase()] ?? tier) : tier;
  const division = rank?.division ?? "";
  const points = `${rank?.lp ?? 0}${chinese ? " 胜点" : " LP"}`;
  return `${tierName}${division ? ` ${division}` : ""} · ${points}`;
}

export const PlatformNames: Readonly<Record<string, string>> = {
  CQ100: "班德尔城",
  HN1: "艾欧尼亚",
  HN2: "祖安",
  HN3: "诺克萨斯",
  HN4: "班德尔城",
  HN5: "皮尔特沃夫",
  HN6: "战争学院",
  HN7: "巨神峰",
  HN8: "雷瑟守备",
  HN9: "裁决之地",
  HN10: "黑色玫瑰",
  HN11: "暗影岛",
  HN12: "钢铁烈阳",
  HN13: "水晶之痕",
  HN14: "均衡教派",
  HN15: "影流",
  HN16: "守望之海",
  HN17: "征服之海",
  HN18: "卡拉曼达",
  HN19: "皮城警备",
  WT1: "比尔吉沃特",
  WT2: "德玛西亚",
  WT3: "弗雷尔卓德",
  WT4: "无畏先锋",
  WT5: "恕瑞玛",
  WT6: "扭曲丛林",
  WT7: "巨龙之巢",
  EDU1: "教育网专区",
  BGP1: "男爵领域",
  BGP2: "峡谷之巅",
};

export function platformName(platformId: string | null | undefined, fallback = kMissing): string {
  if (!platformId || !platformId.trim()) return fallback;
  return PlatformNames[platformId.trim().toUpperCase()] ?? platformId;
}

export type PhaseLabelKey =
  | "game.phaseChampSelect"
  | "game.phaseInGame"
  | "game.phaseLobby"
  | "game.phaseReadyCheck"
  | "game.phaseMatchmaking"
  | "game.phaseIdle";

export function phaseLabelKey(phase: string | null | undefined): PhaseLabelKey {
  switch (phase) {
    case "ChampSelect":
      return "game.phaseChampSelect";
    case "GameStart":
    case "InProgress":
      return "game.phaseInGame";
    case "Lobby":
      return "game.phaseLobby";
    case "ReadyCheck":
      return "game.phaseReadyCheck";
    case "Matchmaking":
      return "game.phaseMatchmaking";
    default:
      return "game.phaseIdle";
  }
}
