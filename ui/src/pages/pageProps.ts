import type { ReturnTarget } from "../app/routes";
import type { GameSessionContext, LcuStatus } from "../services/types";

export type OpenCareer = (name: string, returnTarget?: ReturnTarget) => void;

export interface InitialMatch {
  gameId: number;
  focusPuuid: string;
}

export interface StartDashboardProps {
  status: LcuStatus;
  onStatusChange: (status: LcuStatus) => void;
  initialGameId?: number;
  onOpenCareer: OpenCareer;
}

export interface SearchCareerProps {
  status: LcuStatus;
  initialName?: string;
  initialGameId?: number;
  onBackToMatchDetail?: () => void;
  onOpenCareer: OpenCareer;
}

export interface GameIntelProps {
  status: LcuStatus;
  initialMatch?: InitialMatch;
  onOpenCareer: OpenCareer;
}

export interface AramModuleProps extends GameIntelProps {
  gameSessionContext?: GameSessionContext;
}

export interface StatusOnlyProps {
  status: LcuStatus;
}

export interface ModeLoadoutProps extends StatusOnlyProps {
  /** The loadout mode passed unchanged to both loadout commands ("classic" on its route). */
  mode: string;
}
