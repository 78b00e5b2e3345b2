// Live game records shaped as the backend writes them (keys in the backend's order).
import { careerMatch } from "./careerFixtures";

const unranked = { tier: "", division: "", lp: 0, wins: 0, losses: 0 };

export function livePlayer(n: number, over: Record<string, unknown> = {}) {
  return {
    summonerId: 1000 + n,
    puuid: `puuid-${n}`,
    displayName: `Player${n}#EUW`,
    championId: 100 + n,
    cellId: n,
    selectedPosition: "MIDDLE",
    isSelf: false,
    rank: { solo: { tier: "GOLD", division: "II", lp: 45, wins: 30, losses: 20 }, flex: unranked },
    wins: 3,
    losses: 1,
    kills: 20,
    deaths: 10,
    assists: 30,
    recentMatches: [careerMatch(7000 + n * 10 + 1), careerMatch(7000 + n * 10 + 2, { win: false })],
    aramBuff: null,
    premadeGroup: 0,
    ...over,
  };
}

export function gameSnapshot(over: Record<string, unknown> = {}) {
  return {
    phase: "ChampSelect",
    queueId: 420,
    isAram: false,
    skipped: false,
    ally: [livePlayer(1, { isSelf: true }), livePlayer(2), livePlayer(3), livePlayer(4), livePlayer(5)],
    enemy: [],
    error: null,
    ...over,
  };
}

/** `count` recent matches with ids from `firstId` on. */
export const recentMatches = (count: number, firstId = 8000) =>
  Array.from({ length: count }, (_, i) => careerMatch(firstId + i, { win: i % 2 === 0 }));

export const kEmptyGame = {
  phase: "None",
  queueId: null,
  isAram: false,
  skipped: false,
  ally: [],
  enemy: [],
  error: null,
};
