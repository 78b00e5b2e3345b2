// The wrappers of the commands several features or the app use, with the argument keys exactly
// as the backend reads them; a feature's own commands are in its folder's commands.ts. The
// wrappers add no error handling: each caller chooses a toast, an inline text or a silent
// fallback. A key whose value is undefined is left out of the JSON by the bridge.
import { invoke } from "../bridge";
import type {
  AppInfo,
  AuxConfig,
  CareerCacheStatusDto,
  CatalogEntry,
  ChampionEntry,
  GameSessionContext,
  GameSnapshotDto,
  GeneralSettings,
  LcuStatus,
  UpdateStatus,
} from "./types";

export const getGameSessionContext = () => invoke<GameSessionContext | null>("get_game_session_context");
export const getLcuStatus = () => invoke<LcuStatus>("get_lcu_status");

export const cacheAssetImage = (kind: string, assetId: number, remoteUrl: string) =>
  invoke<string>("cache_asset_image", { kind, assetId, remoteUrl });

export const getCareerCacheStatus = () => invoke<CareerCacheStatusDto>("get_career_cache_status");
export const clearCareerCache = () => invoke<null>("clear_career_cache");

export const getAppInfo = () => invoke<AppInfo>("get_app_info");
export const getGeneralSettings = () => invoke<GeneralSettings>("get_general_settings");
export const setGeneralSettings = (cfg: GeneralSettings) => invoke<null>("set_general_settings", { cfg });
export const openLogsDir = () => invoke<null>("open_logs_dir");
export const checkForUpdates = () => invoke<UpdateStatus>("check_for_updates");
export const getAuxConfig = () => invoke<AuxConfig>("get_aux_config");
export const setAuxConfig = (cfg: AuxConfig) => invoke<null>("set_aux_config", { cfg });

export const listChampions = () => invoke<ChampionEntry[]>("list_champions");
export const listItems = () => invoke<CatalogEntry[]>("list_items");
export const listSummonerSpells = () => invoke<CatalogEntry[]>("list_summoner_spells");

export const getGameSnapshot = () => invoke<GameSnapshotDto>("get_game_snapshot");
