import { describe, expect, it } from "vitest";
import { errorText } from "../src/services/errorText";
import { findItem } from "../src/services/findItem";
import {
  formatDuration,
  formatFileSize,
  formatKda,
  formatMatchTime,
  kdaRatio,
  phaseLabelKey,
  platformName,
  queueNameKey,
  rankText,
  winRatePercent,
} from "../src/services/format";
import { pushSearchHistory, readSearchHistory } from "../src/services/searchHistory";
import type { CatalogEntry } from "../src/services/types";
import { table, type Case } from "./support/table";

table<number, string>(
  "formatDuration",
  [
    { name: "under a minute", input: 59, want: "0:59" },
    { name: "one minute", input: 60, want: "1:00" },
    { name: "minutes and seconds", input: 754, want: "12:34" },
    { name: "an hour stays minutes", input: 3725, want: "62:05" },
    { name: "zero", input: 0, want: "0:00" },
  ],
  formatDuration,
);

table<[number, number, number], string | number>(
  "formatKda and kdaRatio",
  [
    { name: "kda text", input: [7, 2, 11], want: "7/2/11" },
  ],
  ([k, d, a]) => formatKda(k, d, a),
);

table<[number, number, number], number>(
  "kdaRatio",
  [
    { name: "deaths divide", input: [7, 2, 11], want: 9 },
    { name: "no deaths count as one", input: [3, 0, 4], want: 7 },
  ],
  ([k, d, a]) => kdaRatio(k, d, a),
);

table<[number, number], number>(
  "winRatePercent",
  [
    { name: "no games", input: [0, 0], want: 0 },
    { name: "two of three rounds up", input: [2, 1], want: 67 },
    { name: "even", input: [1, 1], want: 50 },
    { name: "an exact half rounds up", input: [1, 7], want: 13 },
    { name: "one of three rounds down", input: [1, 2], want: 33 },
    { name: "all wins", input: [5, 0], want: 100 },
  ],
  ([w, l]) => winRatePercent(w, l),
);

table<number | null | undefined, string>(
  "formatFileSize",
  [
    { name: "absent", input: undefined, want: "—" },
    { name: "null", input: null, want: "—" },
    { name: "zero bytes", input: 0, want: "0 B" },
    { name: "just under a kilobyte", input: 1023, want: "1023 B" },
    { name: "one kilobyte", input: 1024, want: "1.0 KB" },
    { name: "a kilobyte and a half", input: 1536, want: "1.5 KB" },
    { name: "one megabyte", input: 1048576, want: "1.0 MB" },
    { name: "five megabytes", input: 5242880, want: "5.0 MB" },
  ],
  formatFileSize,
);

table<[number, string], string>(
  "queueNameKey",
  [
    { name: "solo", input: [420, ""], want: "solo" },
    { name: "flex", input: [440, ""], want: "flex" },
    { name: "aram", input: [450, ""], want: "aram" },
    { name: "mayhem", input: [2400, ""], want: "aramMayhem" },
    { name: "normal draft", input: [400, ""], want: "normal" },
    { name: "normal blind", input: [430, ""], want: "normal" },
    { name: "normal quickplay", input: [490, ""], want: "normal" },
    { name: "known id wins over the key", input: [420, "flex"], want: "solo" },
    { name: "other id takes the backend key", input: [1700, "arena"], want: "arena" },
    { name: "no id and no key", input: [0, ""], want: "other" },
  ],
  ([id, key]) => queueNameKey(id, key),
);

table<[{ tier?: string; division?: string; lp?: number } | undefined, string], string>(
  "rankText",
  [
    { name: "gold in Chinese", input: [{ tier: "GOLD", division: "II", lp: 45 }, "zh-CN"], want: "黄金 II · 45 胜点" },
    { name: "gold in English", input: [{ tier: "GOLD", division: "II", lp: 45 }, "en"], want: "GOLD II · 45 LP" },
    { name: "master without a division", input: [{ tier: "MASTER", division: "", lp: 120 }, "en"], want: "MASTER · 120 LP" },
    { name: "emerald with no points, Chinese", input: [{ tier: "EMERALD", division: "IV", lp: 0 }, "zh-CN"], want: "翡翠 IV · 0 胜点" },
    { name: "emerald with no points, English", input: [{ tier: "EMERALD", division: "IV", lp: 0 }, "en"], want: "EMERALD IV · 0 LP" },
    { name: "lower-case tier looked up", input: [{ tier: "diamond", division: "I", lp: 3 }, "ZH-tw"], want: "钻石 I · 3 胜点" },
    { name: "unknown tier shown unchanged", input: [{ tier: "WOOD", division: "", lp: 1 }, "zh-CN"], want: "WOOD · 1 胜点" },
    { name: "empty tier gives the fallback", input: [{ tier: "", division: "IV", lp: 0 }, "zh-CN"], want: "unranked" },
    { name: "no record gives the fallback", input: [undefined, "en"], want: "unranked" },
  ],
  ([rank, lang]) => rankText(rank, "unranked", lang),
);

table<string | null | undefined, string>(
  "platformName",
  [
    { name: "trimmed and upper-cased", input: " hn1 ", want: "艾欧尼亚" },
    { name: "shared name", input: "CQ100", want: "班德尔城" },
    { name: "unknown id unchanged", input: "NA1", want: "NA1" },
    { name: "empty gives the fallback", input: "", want: "—" },
    { name: "absent gives the fallback", input: undefined, want: "—" },
  ],
  (id) => platformName(id),
);

table<string | undefined, string>(
  "phaseLabelKey",
  [
    { name: "champ select", input: "ChampSelect", want: "game.phaseChampSelect" },
    { name: "game start", input: "GameStart", want: "game.phaseInGame" },
    { name: "in progress", input: "InProgress", want: "game.phaseInGame" },
    { name: "lobby", input: "Lobby", want: "game.phaseLobby" },
    { name: "ready check", input: "ReadyCheck", want: "game.phaseReadyCheck" },
    { name: "matchmaking", input: "Matchmaking", want: "game.phaseMatchmaking" },
    { name: "reconnect is idle", input: "Reconnect", want: "game.phaseIdle" },
    { name: "none is idle", input: "None", want: "game.phaseIdle" },
    { name: "absent is idle", input: undefined, want: "game.phaseIdle" },
  ],
  phaseLabelKey,
);

// TZ is UTC for the test run (vitest.config.ts).
table<[number | null | undefined, string], string>(
  "formatMatchTime",
  [
    { name: "zero", input: [0, "zh-CN"], want: "—" },
    { name: "absent", input: [undefined, "en"], want: "—" },
    { name: "Chinese", input: [Date.UTC(2026, 2, 4, 7, 5), "zh-CN"], want: "03/04 07:05" },
    { name: "English", input: [Date.UTC(2026, 2, 4, 17, 5), "en"], want: "03/04, 17:05" },
  ],
  ([ms, lang]) => formatMatchTime(ms, lang),
);

describe("findItem", () => {
  const entry = (id: number, name: string): CatalogEntry => ({ id, name, iconUrl: `https://x/${id}.png` });
  const items = new Map<number, CatalogEntry>([
    [3031, entry(3031, "Infinity Edge")],
    [23031, entry(23031, "Infinity Edge (arena)")],
    [1001, entry(1001, "Boots")],
  ]);
  const cases: Case<number, CatalogEntry | undefined>[] = [
    { name: "direct hit", input: 3031, want: items.get(3031) },
    { name: "six digits try the last five first", input: 223031, want: { ...entry(23031, "Infinity Edge (arena)"), id: 223031 } },
    { name: "five digits try the last four", input: 13031, want: { ...entry(3031, "Infinity Edge"), id: 13031 } },
    { name: "a candidate below 1000 is not tried", input: 10010, want: undefined },
    { name: "four-digit miss", input: 4000, want: undefined },
    { name: "not a whole number", input: 3031.5, want: undefined },
    { name: "negative", input: -3031, want: undefined },
  ];
  it.each(cases)("$name", ({ input, want }) => {
    expect(findItem(input, items)).toEqual(want);
  });

  it("falls through to the four-digit candidate", () => {
    const only = new Map([[3031, entry(3031, "Infinity Edge")]]);
    expect(findItem(223031, only)).toEqual({ ...entry(3031, "Infinity Edge"), id: 223031 });
  });
});

class MemoryStore {
  constructor(public value: string | null = null) {}
  getItem(key: string) {
    expect(key).toBe("quor-search-history");
    return this.value;
  }
  setItem(_key: string, value: string) {
    this.value = value;
  }
}

table<string | null, string[]>(
  "readSearchHistory",
  [
    { name: "nothing stored", input: null, want: [] },
    { name: "not JSON", input: "[oops", want: [] },
    { name: "not an array", input: '{"a":1}', want: [] },
    { name: "non-strings dropped", input: '["A", 3, null, "B"]', want: ["A", "B"] },
    { name: "first five kept", input: '["A","B","C","D","E","F"]', want: ["A", "B", "C", "D", "E"] },
  ],
  (stored) => readSearchHistory(new MemoryStore(stored)),
);

table<[string[], string], string[]>(
  "pushSearchHistory",
  [
    { name: "moves an existing name to the front", input: [["A", "C", "B", "D", "E"], "C"], want: ["C", "A", "B", "D", "E"] },
    { name: "drops the oldest beyond five", input: [["A", "B", "D", "E", "G"], "F"], want: ["F", "A", "B", "D", "E"] },
    { name: "comparison is exact", input: [["abc"], "ABC"], want: ["ABC", "abc"] },
    { name: "onto nothing", input: [[], "A"], want: ["A"] },
  ],
  ([before, name]) => {
    const store = new MemoryStore(JSON.stringify(before));
    const returned = pushSearchHistory(name, store);
    expect(JSON.parse(store.value ?? "null")).toEqual(returned);
    return returned;
  },
);

table<unknown, string>(
  "errorText",
  [
    { name: "a command's error text unchanged", input: "[http_status] LCU HTTP 404", want: "[http_status] LCU HTTP 404" },
    { name: "an error object's message", input: new TypeError("bad"), want: "bad" },
    { name: "a record with a message", input: { message: "m" }, want: "m" },
    { name: "anything else as text", input: 42, want: "42" },
  ],
  errorText,
);
