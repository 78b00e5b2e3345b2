// Replies of the ARAM module's commands for the page tests.

export const kChampions = [
  { id: 103, name: "阿狸", alias: "Ahri", positions: [] },
  { id: 1, name: "安妮", alias: "Annie", positions: [] },
  { id: 2, name: "<b>奥拉夫</b>", alias: "Olaf", positions: [] },
  { id: 22, name: "艾希", alias: "Ashe", positions: [] },
];

/** The stored automation record with a bench champion and two backups. */
export function auxConfig(change: Record<string, unknown> = {}) {
  return {
    autoAccept: false,
    autoAcceptDelay: 0,
    autoReconnect: false,
    autoPick: false,
    autoComplete: false,
    autoPickDefault: [],
    autoPickTop: [],
    autoPickJug: [],
    autoPickMid: [],
    autoPickBot: [],
    autoPickSup: [],
    autoBan: false,
    autoBanDelay: 0,
    autoBanDefault: [],
    autoBanTop: [],
    autoBanJug: [],
    autoBanMid: [],
    autoBanBot: [],
    autoBanSup: [],
    autoAcceptCeilSwap: false,
    autoAcceptChampTrade: false,
    autoMayhemBenchSwap: false,
    mayhemBenchSwapChampionId: 103,
    mayhemBenchSwapBackupIds: [1, 2],
    lobbyName: "VORN Practice",
    lobbyPassword: "",
    ...change,
  };
}

/** An active Mayhem champion select: 103, 1 and 2 on the bench, the player holding 22. */
export function benchView(change: Record<string, unknown> = {}) {
  return {
    phase: "ChampSelect",
    queueId: 2400,
    active: true,
    benchEnabled: true,
    championIds: [103, 1, 2],
    localChampionId: 22,
    timerPhase: "BAN_PICK",
    timeLeftMs: 30000,
    swapStatus: "disabled",
    targetChampionId: 0,
    activeTargetId: 0,
    attemptCount: 0,
    retryIntervalMs: 0,
    lastError: "",
    ...change,
  };
}

export const kRanking = {
  champions: [
    { championId: 103, key: "ahri", name: "阿狸", rank: 1, tier: 1 },
    { championId: 1, key: "annie", name: "安妮", rank: 2, tier: 2 },
    { championId: 22, key: "ashe", name: "<b>艾希</b>", rank: 10, tier: 5 },
  ],
  augmentSuitability: [
    {
      augmentId: 2065,
      champions: [
        { championId: 103, key: "ahri", name: "阿狸" },
        { championId: 1, key: "annie", name: "安妮" },
      ],
    },
  ],
  updatedAt: Date.parse("2026-03-04T05:00:00Z"),
  stale: false,
};

export function recommendations(championKey: string, augments: Record<string, unknown>[], stale = false) {
  return { championKey, augments, updatedAt: Date.parse("2026-03-04T05:00:00Z"), stale };
}

export const kAhriAugments = [
  { id: 2065, key: "terror", name: "Terror", tier: 0, performance: 8.5, popular: 99.999 },
  { id: 999, key: "unknown", name: "<i>未知</i>", tier: 5, performance: 0, popular: 100 },
];

export const kAnnieAugments = [{ id: 2111, key: "bonk", name: "Bonk", tier: 2, performance: 123.44, popular: 12.3456 }];
