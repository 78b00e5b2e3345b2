// The start dashboard's pure rules: the last-five summary, the backdrop and the saved records.
import { describe, expect, it } from "vitest";
import { backdropChampion, shownChampion, summarize, switchedConfig, type SwitchChange } from "../src/start/dashboard";
import type { AuxConfig, CareerMatchDto, GameSnapshotDto } from "../src/services/types";
import { careerMatch } from "./support/careerFixtures";
import { fixtureReply } from "./support/scriptedBridge";
import { gameSnapshot, livePlayer } from "./support/gameFixtures";
import { table } from "./support/table";

const m = (win: boolean | "remake", kills: number, deaths: number, assists: number, championId = 1) =>
  careerMatch(1, { win: win === true, remake: win === "remake", kills, deaths, assists, championId }) as CareerMatchDto;

table(
  "last-five summary",
  [
    {
      name: "win, win, loss, remake, loss",
      input: [m(true, 5, 2, 7), m(true, 3, 0, 10), m(false, 2, 4, 1), m("remake", 0, 0, 0), m(false, 1, 3, 4)],
      want: { wins: 2, losses: 2, remakes: 1, winRate: 50, kda: "3.67" },
    },
    { name: "two wins and a loss", input: [m(true, 1, 1, 1), m(true, 1, 1, 1), m(false, 1, 1, 1)], want: { wins: 2, losses: 1, remakes: 0, winRate: 67, kda: "2.00" } },
    {
      name: "five remakes count their totals",
      input: Array.from({ length: 5 }, () => m("remake", 1, 1, 1)),
      want: { wins: 0, losses: 0, remakes: 5, winRate: 0, kda: "2.00" },
    },
    { name: "deaths 0", input: [m(true, 4, 0, 6)], want: { wins: 1, losses: 0, remakes: 0, winRate: 100, kda: "10.00" } },
    { name: "no match", input: [], want: { wins: 0, losses: 0, remakes: 0, winRate: 0, kda: "0.00" } },
  ],
  (matches: CareerMatchDto[]) => {
    const s = summarize(matches);
    return { ...s, kda: s.kda.toFixed(2) };
  },
);

const snap = (over: Record<string, unknown>) => gameSnapshot(over) as unknown as GameSnapshotDto;
table(
  "backdrop champion",
  [
    { name: "champion select with the own pick", input: { s: snap({ ally: [livePlayer(1), livePlayer(2, { isSelf: true, championId: 266 })] }), m: [m(true, 0, 0, 0, 64)] }, want: 266 },
    { name: "champion select before the pick", input: { s: snap({ ally: [livePlayer(1, { isSelf: true, championId: 0 })] }), m: [m(true, 0, 0, 0, 64)] }, want: 64 },
    { name: "lobby: the first recent match with a champion", input: { s: snap({ phase: "Lobby", ally: [livePlayer(1, { isSelf: true })] }), m: [m(true, 0, 0, 0, 0), m(true, 0, 0, 0, 64)] }, want: 64 },
    { name: "no snapshot, no match", input: { s: undefined, m: [] }, want: 0 },
  ],
  ({ s, m: matches }: { s: GameSnapshotDto | undefined; m: CareerMatchDto[] }) => backdropChampion(s, matches),
);

const kLoaded = {
  ...(fixtureReply("get_aux_config.json") as { data: AuxConfig }).data,
  autoPickTop: [11, 12, 13],
  autoBanMid: [55],
  lobbyPassword: "secret",
};

table<{ config?: Partial<AuxConfig>; change: SwitchChange }, Partial<AuxConfig>>(
  "saved records",
  [
    { name: "Accept", input: { change: { key: "autoAccept", on: true } }, want: { autoAccept: true } },
    { name: "Swap sets both keys", input: { change: { key: "autoSwap", on: true } }, want: { autoAcceptCeilSwap: true, autoAcceptChampTrade: true } },
    {
      name: "a pick champion empties the lane lists",
      input: { change: { key: "autoPick", championId: 7 } },
      want: { autoPick: true, autoPickDefault: [7], autoPickTop: [] },
    },
    { name: "clearing the pick keeps the lists", input: { config: { autoPick: true }, change: { key: "autoPick", championId: undefined } }, want: { autoPick: false } },
    {
      name: "a ban champion",
      input: { change: { key: "autoBan", championId: 9 } },
      want: { autoBan: true, autoBanDefault: [9], autoBanMid: [] },
    },
    {
      name: "lists over their bounds are cut",
      input: { config: { autoPickBot: Array.from({ length: 70 }, (_, i) => i + 1), mayhemBenchSwapBackupIds: [3, 4, 5] }, change: { key: "autoAccept", on: false } },
      want: { autoPickBot: Array.from({ length: 64 }, (_, i) => i + 1), mayhemBenchSwapBackupIds: [3, 4] },
    },
  ],
  ({ config = {}, change }) => {
    const before = { ...kLoaded, ...config };
    const after = switchedConfig(before, change);
    expect(Object.keys(after)).toEqual(Object.keys(before));
    const changed: Partial<AuxConfig> = {};
    for (const key of Object.keys(after) as (keyof AuxConfig)[]) {
      if (JSON.stringify(after[key]) !== JSON.stringify(before[key])) (changed as Record<string, unknown>)[key] = after[key];
    }
    return changed;
  },
);

describe("shown automation champions", () => {
  it("is the first id of the first non-empty list", () => {
    expect(shownChampion(kLoaded, "autoPick")).toBe(11);
    expect(shownChampion(kLoaded, "autoBan")).toBe(55);
    expect(shownChampion({ ...kLoaded, autoBanMid: [0, -1] }, "autoBan")).toBe(0);
  });
});
