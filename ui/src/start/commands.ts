// The start page's own command: the signed-in summoner's career summary, read from the client.
import { invoke } from "../bridge";
import type { CareerSummaryDto } from "../services/types";

export const getCareer = (beginIndex = 0, endIndex = 19) => invoke<CareerSummaryDto>("get_career", { beginIndex, endIndex });
