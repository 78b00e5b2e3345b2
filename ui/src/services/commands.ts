// One wrapper per backend command, with the argument keys exactly as the backend reads them.
// The wrappers add no error handling: each caller chooses a toast, an inline text or a silent
// fallback. A key whose value is undefined is left out of the JSON by the bridge.
import { invoke } from "../bridge";
import type {
  AppInfo,
  ApplyResult,
  AuxConfig,
  CareerCacheStatusDto,
  CareerPageDto,
  CareerSummaryDto,
  CatalogEntry,
  ChampionEntry,
  GameSessionContext,
  GameSnapshotDto,
  GeneralSettings,
  JsonRecord,
  LcuClientInfo,
  LcuStatus,
  MatchDetailDto,
  UpdateStatus,
} from "./types";

export const getGameSessionContext = () => invoke<GameSessionContext | null>("get_game_session_context");
export const getLcuStatus = () => invoke<LcuStatus>("get_lcu_status");
export const listLcuClients = () => invoke<LcuClientInfo[]>("list_lcu_clients");
export const selectLcuClient = (pid: number) => invoke<null>("select_lcu_client", { pid });

export const cacheAssetImage = (kind: string, assetId: number, remoteUrl: string) =>
  invoke<string>("cache_asset_image", { kind, assetId, remoteUrl });

export const getCareer = (beginIndex = 0, endIndex = 19) =>
  invoke<CareerSummaryDto>("get_career", { beginIndex, endIndex });
export const getMatchDetail = (gameId: number) => invoke<MatchDetailDto>("get_match_detail", { gameId });

export interface CareerPageQuery {
  targetPuuid?: string;
  name?: string;
  page?: number;
  pageSize?: number;
  queue?: string;
  result?: string;
}
/** The caller's record goes out unchanged. */
export const getCareerPage = (query: CareerPageQuery) =>
  invoke<CareerPageDto>("get_career_page", { ...query });
export const refreshCareer = (targetPuuid: string) => invoke<null>("refresh_career", { targetPuuid });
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
export const getMayhemBench = () => invoke<JsonRecord>("get_mayhem_bench");
export const setMayhemSwapTarget = (championId: number) =>
  invoke<unknown>("set_mayhem_swap_target", { championId });

export const toolReconnect = () => invoke<unknown>("tool_reconnect");
export const toolPlayAgain = () => invoke<unknown>("tool_play_again");
export const toolRestartUx = () => invoke<unknown>("tool_restart_ux");
export const toolCreatePracticeLobby = () => invoke<unknown>("tool_create_practice_lobby");
export const toolRemoveChallengeTokens = () => invoke<unknown>("tool_remove_challenge_tokens");
export const toolSetAvailability = (availability: string) =>
  invoke<unknown>("tool_set_availability", { availability });
export const toolSetStatusMessage = (message: string) =>
  invoke<unknown>("tool_set_status_message", { message });

/** `championId`, `championKey` and `position` are left out of the call when undefined. */
export const getModeLoadout = (mode: string, championId?: number, championKey?: string, position?: string) =>
  invoke<JsonRecord>("get_mode_loadout", { mode, championId, championKey, position });
export const applyModeRunes = (
  mode: string,
  championId: number,
  championName: string,
  position: string | undefined,
  recommendationIndex: number,
) => invoke<ApplyResult>("apply_mode_runes", { mode, championId, championName, position, recommendationIndex });

/** Every argument is left out of the call when undefined. */
export const getRankedRiftLoadout = (championId?: number, championKey?: string, previewPosition?: string) =>
  invoke<JsonRecord>("get_ranked_rift_loadout", { championId, championKey, previewPosition });
export const getRankedRiftTiers = () => invoke<JsonRecord>("get_ranked_rift_tiers");
export const applyRankedRiftRunes = (
  championId: number,
  championName: string,
  championKey: string,
  recommendationIndex: number,
) => invoke<ApplyResult>("apply_ranked_rift_runes", { championId, championName, championKey, recommendationIndex });
export const applyRankedRiftItems = (championId: number, championName: string, championKey: string) =>
  invoke<ApplyResult>("apply_ranked_rift_items", { championId, championName, championKey });

export const getMayhemChampionRanking = () => invoke<JsonRecord>("get_mayhem_champion_ranking");
export const getMayhemChampionRecommendations = (championKey: string) =>
  invoke<JsonRecord>("get_mayhem_champion_recommendations", { championKey });
