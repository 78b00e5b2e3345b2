// The settings page's commands: the application's name and version, the general settings, the
// log folder, the update check and the career cache. The reads come back decoded (replies.ts).
import { invoke } from "../bridge";
import {
  appInfoOf,
  cacheStatusOf,
  settingsOf,
  type AppInfo,
  type CareerCacheStatusDto,
  type GeneralSettings,
  type UpdateStatus,
} from "./replies";

export const getAppInfo = (): Promise<AppInfo> => invoke<unknown>("get_app_info").then(appInfoOf);
export const getGeneralSettings = (): Promise<GeneralSettings> => invoke<unknown>("get_general_settings").then(settingsOf);
export const setGeneralSettings = (cfg: GeneralSettings) => invoke<null>("set_general_settings", { cfg });
export const openLogsDir = () => invoke<null>("open_logs_dir");
export const checkForUpdates = () => invoke<UpdateStatus>("check_for_updates");

export const getCareerCacheStatus = (): Promise<CareerCacheStatusDto | undefined> =>
  invoke<unknown>("get_career_cache_status").then(cacheStatusOf);
export const clearCareerCache = () => invoke<null>("clear_career_cache");
