// The career archive's commands: a player's stored page, its refresh, and one match's detail.
import { invoke } from "../bridge";
import type { CareerPageDto, MatchDetailDto } from "../services/types";

export interface CareerPageQuery {
  targetPuuid?: string;
  name?: string;
  page?: number;
  pageSize?: number;
  queue?: string;
  result?: string;
}
/** The caller's record goes out unchanged. */
export const getCareerPage = (query: CareerPageQuery) => invoke<CareerPageDto>("get_career_page", { ...query });
export const refreshCareer = (targetPuuid: string) => invoke<null>("refresh_career", { targetPuuid });
export const getMatchDetail = (gameId: number) => invoke<MatchDetailDto>("get_match_detail", { gameId });
