// Records of the backend as the interface reads them. A key the backend leaves null or absent
// counts as missing, so every field a page may not get is optional here.

export interface LcuStatus {
  connected: boolean;
  pid?: number | null;
  port?: number | null;
  platform?: string | null;
  summonerName?: string | null;
  error?: string | null;
}

export interface LcuClientInfo {
  pid: number;
  port: number;
  platform?: string | null;
}

export type ModeKind = "rift" | "aram" | "classic" | "arena" | "unknown";

export interface GameSessionContext {
  sessionId?: string | null;
  phase?: string | null;
  mode?: ModeKind | string | null;
  variant?: "standard" | "mayhem" | null | string;
  queueId?: number | null;
  mapId?: number | null;
  capabilities?: string[] | null;
}

/** The automation settings, sent back whole on every change. */
export interface AuxConfig {
  autoAccept: boolean;
  autoAcceptDelay: number;
  autoReconnect: boolean;
  autoPick: boolean;
  autoComplete: boolean;
  autoPickDefault: number[];
  autoPickTop: number[];
  autoPickJug: number[];
  autoPickMid: number[];
  autoPickBot: number[];
  autoPickSup: number[];
  autoBan: boolean;
  autoBanDelay: number;
  autoBanDefault: number[];
  autoBanTop: number[];
  autoBanJug: number[];
  autoBanMid: number[];
  autoBanBot: number[];
  autoBanSup: number[];
  autoAcceptCeilSwap: boolean;
  autoAcceptChampTrade: boolean;
  autoMayhemBenchSwap?: boolean;
  mayhemBenchSwapChampionId?: number;
  mayhemBenchSwapBackupIds?: number[];
  lobbyName: string;
  lobbyPassword: string;
}

export interface CatalogEntry {
  id: number;
  name: string;
  iconUrl?: string | null;
}

export interface ChampionEntry {
  id: number;
  name: string;
  [key: string]: unknown;
}

export interface RankQueueDto {
  tier?: string | null;
  division?: string | null;
  lp?: number | null;
  wins?: number | null;
  losses?: number | null;
}

export interface RankInfoDto {
  solo?: RankQueueDto | null;
  flex?: RankQueueDto | null;
}

export interface SummonerProfileDto {
  puuid?: string | null;
  gameName?: string | null;
  tagLine?: string | null;
  displayName?: string | null;
  summonerLevel?: number | null;
  profileIconId?: number | null;
  xpSinceLastLevel?: number | null;
  xpUntilNextLevel?: number | null;
}

/** One stored match of a player. `gameId` is a 64-bit id: above 2^53 it arrives rounded. */
export interface CareerMatchDto {
  gameId?: number | null;
  queueId?: number | null;
  queueKey?: string | null;
  gameCreation?: number | null;
  gameDuration?: number | null;
  win?: boolean | null;
  remake?: boolean | null;
  championId?: number | null;
  kills?: number | null;
  deaths?: number | null;
  assists?: number | null;
  cs?: number | null;
  spell1Id?: number | null;
  spell2Id?: number | null;
  itemIds?: number[] | null;
  augmentIds?: number[] | null;
  performanceScore?: number | null;
  award?: "mvp" | "svp" | string | null;
}

export type CareerSyncStatus = "idle" | "syncing" | "complete" | "error";

/** The reply of get_career_page. */
export interface CareerPageDto {
  profile?: SummonerProfileDto | null;
  rank?: RankInfoDto | null;
  matches?: CareerMatchDto[] | null;
  wins?: number | null;
  losses?: number | null;
  kills?: number | null;
  deaths?: number | null;
  assists?: number | null;
  total?: number | null;
  page?: number | null;
  pageSize?: number | null;
  cachedAt?: number | null;
  syncStatus?: CareerSyncStatus | string | null;
  fullySynced?: boolean | null;
  syncError?: string | null;
}

export interface MatchParticipantDto {
  puuid?: string | null;
  riotId?: string | null;
  championId?: number | null;
  teamId?: number | null;
  kills?: number | null;
  deaths?: number | null;
  assists?: number | null;
  cs?: number | null;
  win?: boolean | null;
  itemIds?: number[] | null;
  augmentIds?: number[] | null;
  spell1Id?: number | null;
  spell2Id?: number | null;
  champLevel?: number | null;
  goldEarned?: number | null;
  damageToChampions?: number | null;
  visionScore?: number | null;
  performanceScore?: number | null;
}

/** Objective counts are null when the client's answer lacks them. */
export interface MatchTeamDto {
  teamId?: number | null;
  towerKills?: number | null;
  dragonKills?: number | null;
  baronKills?: number | null;
  inhibitorKills?: number | null;
}

/** The reply of get_match_detail. */
export interface MatchDetailDto {
  gameId?: number | null;
  queueId?: number | null;
  queueKey?: string | null;
  gameCreation?: number | null;
  gameDuration?: number | null;
  participants?: MatchParticipantDto[] | null;
  teams?: MatchTeamDto[] | null;
  hasAugmentData?: boolean | null;
}

/** The reply of get_career: the signed-in summoner read from the League client directly. */
export interface CareerSummaryDto {
  profile?: SummonerProfileDto | null;
  rank?: RankInfoDto | null;
  matches?: CareerMatchDto[] | null;
  wins?: number | null;
  losses?: number | null;
  kills?: number | null;
  deaths?: number | null;
  assists?: number | null;
}

/** A champion's ARAM balance entry; texts of the maker's content server, shown as text. */
export interface AramBuffDto {
  title?: string | null;
  winRate?: string | null;
  buff?: string | null;
  [key: string]: unknown;
}

/** One player of the live game. */
export interface LivePlayerDto {
  summonerId?: number | null;
  puuid?: string | null;
  displayName?: string | null;
  /** 0 before a pick. */
  championId?: number | null;
  cellId?: number | null;
  /** The assigned lane, else the selected one; may be empty. */
  selectedPosition?: string | null;
  isSelf?: boolean | null;
  rank?: RankInfoDto | null;
  /** Totals over the first ten recent matches, remakes and queue 0 left out. */
  wins?: number | null;
  losses?: number | null;
  kills?: number | null;
  deaths?: number | null;
  assists?: number | null;
  /** Newest first, at most 20. */
  recentMatches?: CareerMatchDto[] | null;
  /** Only in ARAM with a picked champion. */
  aramBuff?: AramBuffDto | null;
  /** 0 for none; players of one party share a number, counted from 1 within each list. */
  premadeGroup?: number | null;
}

/** The reply of get_game_snapshot and the payload of "lcu://game". */
export interface GameSnapshotDto {
  /** "None" when the client reports no phase or there is no game session. */
  phase: string;
  queueId?: number | null;
  isAram: boolean;
  /** A queue whose players are not resolved; both lists are then empty. */
  skipped: boolean;
  ally: LivePlayerDto[];
  /** Empty in champion select. */
  enemy: LivePlayerDto[];
  error?: string | null;
}

export interface ApplyResult {
  applied: boolean;
  label: string;
}

/** A JSON record whose shape belongs to a page that reads it. */
export type JsonRecord = Record<string, unknown>;
