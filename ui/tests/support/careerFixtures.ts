// Career replies shaped exactly as the backend writes them (keys in the backend's order).
export const kAnn = {
  puuid: "puuid-ann",
  gameName: "Ann",
  tagLine: "EUW",
  displayName: "Ann#EUW",
  summonerLevel: 321,
  profileIconId: 29,
  xpSinceLastLevel: 10,
  xpUntilNextLevel: 90,
};

export const kCreation = Date.UTC(2026, 2, 1, 12, 30);

export function careerMatch(gameId: number, over: Record<string, unknown> = {}) {
  return {
    gameId,
    queueId: 420,
    queueKey: "solo",
    gameCreation: kCreation,
    gameDuration: 1867,
    win: true,
    remake: false,
    championId: 103,
    kills: 5,
    deaths: 2,
    assists: 9,
    cs: 201,
    spell1Id: 4,
    spell2Id: 14,
    itemIds: [3031, 0, 0, 0, 0, 0, 3340],
    augmentIds: [],
    performanceScore: 8.4,
    award: null,
    ...over,
  };
}

const rankQueue = (tier: string, division: string, lp: number, wins: number, losses: number) => ({ tier, division, lp, wins, losses });

export function careerPage(over: Record<string, unknown> = {}) {
  return {
    profile: kAnn,
    rank: { solo: rankQueue("GOLD", "II", 45, 30, 20), flex: rankQueue("", "", 0, 0, 0) },
    matches: [careerMatch(9001), careerMatch(9002, { win: false, award: "svp" })],
    wins: 29,
    losses: 171,
    kills: 12,
    deaths: 8,
    assists: 20,
    total: 2,
    page: 1,
    pageSize: 10,
    cachedAt: kCreation,
    syncStatus: "complete",
    fullySynced: true,
    syncError: null,
    ...over,
  };
}

export function participant(over: Record<string, unknown> = {}) {
  return {
    puuid: "puuid-x",
    riotId: "Player#X",
    championId: 1,
    teamId: 100,
    kills: 1,
    deaths: 1,
    assists: 1,
    cs: 100,
    win: false,
    itemIds: [3031, 0, 0, 0, 0, 0],
    augmentIds: [],
    spell1Id: 4,
    spell2Id: 14,
    champLevel: 16,
    goldEarned: 999,
    damageToChampions: 15600,
    visionScore: 0,
    performanceScore: 5,
    ...over,
  };
}

export function matchDetail(gameId: number, over: Record<string, unknown> = {}) {
  return {
    gameId,
    queueId: 420,
    queueKey: "solo",
    gameCreation: kCreation,
    gameDuration: 754,
    participants: [
      participant({ puuid: "puuid-ann", riotId: "Ann#EUW", teamId: 100, win: true, performanceScore: 9.1, goldEarned: 1250 }),
      participant({ puuid: "puuid-bo", riotId: "Bo#KR1", teamId: 100, win: true, performanceScore: 7, goldEarned: 10000 }),
      participant({ puuid: "puuid-cy", riotId: "Unknown", teamId: 200, performanceScore: 6.5 }),
      participant({ puuid: "puuid-di", riotId: " ", teamId: 200, performanceScore: 0 }),
    ],
    teams: [
      { teamId: 100, towerKills: 0, dragonKills: 3, baronKills: 1, inhibitorKills: 2 },
      { teamId: 200, towerKills: null, dragonKills: 1, baronKills: 0, inhibitorKills: 0 },
    ],
    hasAugmentData: false,
    ...over,
  };
}
