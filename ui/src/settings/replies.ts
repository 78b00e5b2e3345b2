// The settings page's replies as it reads them: a reply that cannot be read shows the defaults.
import { isRecord, record, text } from "../shared/recordReads";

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

export const kDefaultSettings: GeneralSettings = { minimizeToTray: true, logLevel: "info" };
export const kDefaultAppInfo: AppInfo = { name: "沃恩助手", version: "0.1.0" };

/** The name and version when both are texts, else the defaults. */
export function appInfoOf(value: unknown): AppInfo {
  const r = record(value);
  return typeof r.name === "string" && typeof r.version === "string" ? { name: r.name, version: r.version } : kDefaultAppInfo;
}

/** Each setting of the right type, else its default. */
export function settingsOf(value: unknown): GeneralSettings {
  if (!isRecord(value)) return kDefaultSettings;
  return {
    minimizeToTray: typeof value.minimizeToTray === "boolean" ? value.minimizeToTray : true,
    logLevel: text(value.logLevel, "info"),
  };
}

/** The figures of a record, read one by one where they are shown; anything else is none. */
export const cacheStatusOf = (value: unknown): CareerCacheStatusDto | undefined =>
  isRecord(value) ? (value as CareerCacheStatusDto) : undefined;
