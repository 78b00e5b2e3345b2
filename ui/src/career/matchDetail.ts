// The match detail as the dialog shows it: team groups (losers first) and the MVP/SVP pick per
// group, by the same rule the career store awards stored matches with.
import { kMissing, kdaRatio } from "../services/format";
import type { MatchDetailDto, MatchParticipantDto, MatchTeamDto } from "../services/types";
import { num, records } from "../shared/recordReads";
import type { Award } from "./values";

export interface TeamGroup {
  teamId: number;
  won: boolean;
  participants: MatchParticipantDto[];
  objectives?: MatchTeamDto;
  /** The index in `participants` of the award pick, or -1. */
  pick: number;
  award: Award;
}

/** Index of the best participant with a score above 0, or -1; earlier ones win ties. */
export function pickAward(participants: readonly MatchParticipantDto[]): number {
  let best = -1;
  participants.forEach((p, i) => {
    if (!(num(p.performanceScore) > 0)) return;
    if (best < 0) {
      best = i;
      return;
    }
    const b = participants[best];
    const score = num(p.performanceScore) - num(b.performanceScore);
    if (score !== 0) {
      if (score > 0) best = i;
      return;
    }
    const damage = num(p.damageToChampions) - num(b.damageToChampions);
    if (damage !== 0) {
      if (damage > 0) best = i;
      return;
    }
    const ratio = (x: MatchParticipantDto) => kdaRatio(num(x.kills), num(x.deaths), num(x.assists));
    if (ratio(p) > ratio(b)) best = i;
  });
  return best;
}

export function teamGroups(detail: MatchDetailDto | null | undefined): TeamGroup[] {
  if (!detail || typeof detail !== "object") return [];
  const teams = records<MatchTeamDto>(detail.teams);
  const groups = new Map<number, MatchParticipantDto[]>();
  for (const p of records<MatchParticipantDto>(detail.participants)) {
    const id = num(p.teamId);
    const members = groups.get(id);
    if (members) members.push(p);
    else groups.set(id, [p]);
  }
  const built = [...groups].map(([teamId, participants]) => {
    const won = participants.some((p) => p.win === true);
    return {
      teamId,
      won,
      participants,
      objectives: teams.find((team) => num(team.teamId) === teamId),
      pick: pickAward(participants),
      award: won ? "mvp" : "svp",
    } satisfies TeamGroup;
  });
  // Stable: groups that have not won first, each side in order of first appearance.
  return [...built.filter((g) => !g.won), ...built.filter((g) => g.won)];
}

/** Gold and damage: "—" for 0, the number below 1,000, else thousands with a "k". */
export function compactNumber(value: unknown): string {
  const n = num(value);
  if (n === 0) return kMissing;
  if (Math.abs(n) < 1000) return String(n);
  const k = n / 1000;
  return `${Math.abs(n) < 10000 ? k.toFixed(2) : k.toFixed(1)}k`;
}

/** An objective count in decimal, 0 included; null or a missing team is "—". */
export function objectiveText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : kMissing;
}

/** A name opens a career unless it is blank or the client's "Unknown". */
export function canOpenCareer(riotId: unknown): riotId is string {
  if (typeof riotId !== "string") return false;
  const trimmed = riotId.trim();
  return trimmed !== "" && trimmed.toLowerCase() !== "unknown";
}

