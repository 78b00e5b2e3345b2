// The start page's own commands: the signed-in summoner's career summary, read from the client,
// and the League clients running on the machine with the choice of the one to follow.
import { invoke } from "../bridge";
import type { CareerSummaryDto, LcuClientInfo } from "../services/types";

export const getCareer = (beginIndex = 0, endIndex = 19) => invoke<CareerSummaryDto>("get_career", { beginIndex, endIndex });
export const listLcuClients = () => invoke<LcuClientInfo[]>("list_lcu_clients");
export const selectLcuClient = (pid: number) => invoke<null>("select_lcu_client", { pid });
