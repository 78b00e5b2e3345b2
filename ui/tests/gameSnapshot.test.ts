// The live board's pure rules: party marks, row fitting, column identity, what the board shows.
import { describe, expect, it } from "vitest";
import { boardState, columnKeys, fitRows, premadeMark, readSnapshot, rowKeys } from "../src/game/snapshot";
import { careerMatch } from "./support/careerFixtures";
import { gameSnapshot, kEmptyGame, livePlayer } from "./support/gameFixtures";
import { table } from "./support/table";

table(
  "party mark",
  [
    { name: "none", input: 0, want: undefined },
    { name: "1 is A in set 1", input: 1, want: { letter: "A", colourSet: 1 } },
    { name: "5 is E in set 5", input: 5, want: { letter: "E", colourSet: 5 } },
    { name: "6 is F in set 1 again", input: 6, want: { letter: "F", colourSet: 1 } },
    { name: "26 is Z", input: 26, want: { letter: "Z", colourSet: 1 } },
    { name: "27 is Z in set 2", input: 27, want: { letter: "Z", colourSet: 2 } },
    { name: "10^12 is Z in the set of the formula", input: 1e12, want: { letter: "Z", colourSet: 5 } },
    { name: "a fraction is truncated", input: 2.9, want: { letter: "B", colourSet: 2 } },
    { name: "negative is none", input: -3, want: undefined },
    { name: "text is none", input: "2", want: undefined },
    { name: "null is none", input: null, want: undefined },
  ],
  (value: unknown) => premadeMark(value),
);

table(
  "row fit",
  [
    { name: "167 px", input: 167, want: 5 },
    { name: "200 px", input: 200, want: 5 },
    { name: "203 px is six rows", input: 203, want: 6 },
    { name: "237 px", input: 237, want: 7 },
    { name: "1000 px", input: 1000, want: 20 },
    { name: "100 px", input: 100, want: 5 },
    { name: "0 keeps the current count", input: 0, want: 9 },
    { name: "negative keeps the current count", input: -5, want: 9 },
    { name: "NaN keeps the current count", input: Number.NaN, want: 9 },
  ],
  (height: number) => fitRows(height, 9),
);

table(
  "column keys",
  [
    { name: "puuid and cell", input: [livePlayer(1), livePlayer(2)], want: ["ally:puuid-1:1", "ally:puuid-2:2"] },
    { name: "summoner id when the puuid is empty", input: [livePlayer(1, { puuid: "" })], want: ["ally:summoner:1001:1"] },
    { name: "two players with one identity", input: [livePlayer(1), livePlayer(1)], want: ["ally:puuid-1:1", "ally:puuid-1:1#2"] },
  ],
  (players: ReturnType<typeof livePlayer>[]) => columnKeys("ally", players),
);

table(
  "row keys",
  [
    { name: "by game id", input: [careerMatch(12), careerMatch(11)], want: ["12", "11"] },
    { name: "a newer match keeps the older rows' keys", input: [careerMatch(13), careerMatch(12), careerMatch(11)], want: ["13", "12", "11"] },
    { name: "a repeated id carries its occurrence", input: [careerMatch(12), careerMatch(12), careerMatch(12)], want: ["12", "12#2", "12#3"] },
    { name: "missing and mistyped ids are 0", input: [careerMatch(0), { gameId: "12" }, {}], want: ["0", "0#2", "0#3"] },
  ],
  (matches: Record<string, unknown>[]) => rowKeys(matches),
);

table(
  "board state",
  [
    { name: "no snapshot yet", input: kEmptyGame, want: "waiting" },
    { name: "champion select before the players", input: gameSnapshot({ ally: [] }), want: "board" },
    { name: "game start before the players", input: gameSnapshot({ phase: "GameStart", ally: [] }), want: "board" },
    { name: "skipped in game", input: gameSnapshot({ phase: "InProgress", skipped: true, ally: [] }), want: "skipped" },
    { name: "players in another phase", input: gameSnapshot({ phase: "Reconnect" }), want: "board" },
  ],
  (snapshot: unknown) => boardState(readSnapshot(snapshot)!),
);

describe("reading a snapshot", () => {
  it("is undefined for a payload that is no object", () => {
    for (const value of [null, undefined, 3, "x", [], [kEmptyGame]]) expect(readSnapshot(value)).toBeUndefined();
  });
  it("gives defaults for missing and mistyped parts", () => {
    expect(readSnapshot({ phase: 4, isAram: "true", skipped: 1, ally: "x", enemy: [null, 3, { puuid: "p" }] })).toEqual({
      phase: "None",
      queueId: null,
      isAram: false,
      skipped: false,
      ally: [],
      enemy: [{ puuid: "p" }],
      error: null,
    });
  });
});
