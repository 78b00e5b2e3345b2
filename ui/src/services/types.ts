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

export interface AppInfo {
  name: string;
  version: string;
}

export type LogLevel = "debug" | "info" | "warn" | "error";

export interface GeneralSettings {
  minimizeToTray: boolean;
  logLevel: LogLevel | string;
}

export interface UpdateStatus {
  status: string;
  message: string;
}

export interface CareerCacheStatusDto {
  bytes?: number | null;
  players?: number | null;
  matches?: number | null;
  lastSyncedAt?: number | null;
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
}

export interface ApplyResult {
  applied: boolean;
  label: string;
}

/** A JSON record whose shape belongs to a page that reads it. */
export type JsonRecord = Record<string, unknown>;
