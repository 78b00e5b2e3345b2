// The Mayhem formats, the catalog and its filters, the bench view's reading and texts, and the
// build step that checks the catalog file and draws the placeholder icons.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { augmentAssets, augmentIconPng, checkAugmentCatalog, markCells } from "../build/augmentAssets";
import augmentsFile from "../src/mayhem/augments.json";
import { findAugment, MayhemAugmentCatalog, parseCatalog } from "../src/mayhem/augmentCatalog";
import {
  attemptsText,
  championLabel,
  countdownText,
  kChampionPlaceholder,
  kCurrentPlaceholder,
  kIdleBenchView,
  queueCaption,
  readBenchView,
  responseCode,
  sameBenchView,
  swapStatusText,
  type MayhemBenchView,
} from "../src/mayhem/benchView";
import { filterCatalog, filterRanking, indexCatalog, type CatalogFilter } from "../src/mayhem/catalogFilter";
import { augmentTierLetter, formatMayhemNumber, formatRecordTime, rankingTierLabel } from "../src/mayhem/formats";
import { readRanking, readRecommendations } from "../src/mayhem/records";
import { generatedCatalog } from "./support/mayhemFixtures";
import { table } from "./support/table";

table<unknown, string>(
  "ranking tier label",
  [
    { name: "1 is T0", input: 1, want: "T0" },
    { name: "2 is T1", input: 2, want: "T1" },
    { name: "3 is T2", input: 3, want: "T2" },
    { name: "0 is T3", input: 0, want: "T3" },
    { name: "4 is T3", input: 4, want: "T3" },
    { name: "5 is T3", input: 5, want: "T3" },
    { name: "a text is T3", input: "1", want: "T3" },
  ],
  rankingTierLabel,
);

table<unknown, string>(
  "augment tier letter",
  [
    { name: "0 is S", input: 0, want: "S" },
    { name: "4 is D", input: 4, want: "D" },
    { name: "5 has none", input: 5, want: "—" },
    { name: "-1 has none", input: -1, want: "—" },
    { name: "a fraction has none", input: 1.5, want: "—" },
    { name: "a text has none", input: "0", want: "—" },
  ],
  augmentTierLetter,
);

table<Record<string, unknown>, string>(
  "augment tier letter of a read recommendation",
  [
    { name: "0 is S", input: { tier: 0 }, want: "S" },
    { name: "3 is C", input: { tier: 3 }, want: "C" },
    { name: "missing has none", input: {}, want: "—" },
    { name: "null has none", input: { tier: null }, want: "—" },
    { name: "a text has none", input: { tier: "0" }, want: "—" },
    { name: "false has none", input: { tier: false }, want: "—" },
  ],
  (augment) => augmentTierLetter(readRecommendations({ augments: [{ id: 1, name: "x", ...augment }] }).augments[0].tier),
);

table<[unknown, string?], string>(
  "strength and popularity numbers",
  [
    { name: "two decimals below 100", input: [8.5], want: "8.50" },
    { name: "rounded, with the percent sign", input: [12.3456, "%"], want: "12.35%" },
    { name: "decimals follow the value before rounding", input: [99.999, "%"], want: "100.00%" },
    { name: "one decimal from 100", input: [100, "%"], want: "100.0%" },
    { name: "one decimal above 100", input: [123.44], want: "123.4" },
    { name: "0", input: [0], want: "—" },
    { name: "negative", input: [-3], want: "—" },
    { name: "NaN", input: [Number.NaN], want: "—" },
    { name: "infinite", input: [Number.POSITIVE_INFINITY], want: "—" },
    { name: "missing", input: [undefined], want: "—" },
    { name: "a text", input: ["5"], want: "—" },
  ],
  ([value, suffix]) => formatMayhemNumber(value, suffix),
);

table<unknown, string>(
  "record time",
  [
    { name: "unknown time", input: 0, want: "时间未知" },
    { name: "not a number", input: "x", want: "时间未知" },
    { name: "month, day, hour and minute", input: Date.parse("2026-03-04T05:06:07Z"), want: "03/04 05:06" },
  ],
  formatRecordTime,
);

table<string, string>(
  "response code of lastError",
  [
    { name: "the client's HTTP error", input: "[http_status] LCU HTTP 500", want: "500" },
    { name: "any letter case, several blanks", input: "upstream http  404 failed", want: "404" },
    { name: "the bracketed code is no response code", input: "[http_status] request refused", want: "" },
    { name: "digits without a blank", input: "HTTP500", want: "" },
    { name: "empty", input: "", want: "" },
  ],
  responseCode,
);

const view = (change: Partial<MayhemBenchView>): MayhemBenchView => ({ ...kIdleBenchView, ...change });

table<MayhemBenchView, string>(
  "attempts line",
  [
    { name: "count and response code", input: view({ attemptCount: 3, lastError: "[http_status] LCU HTTP 500" }), want: "已尝试 3 次 · 最近响应 500" },
    { name: "no code in the error", input: view({ attemptCount: 3, lastError: "[transport] LCU request failed: reset" }), want: "已尝试 3 次" },
    { name: "no error", input: view({ attemptCount: 3 }), want: "已尝试 3 次" },
    { name: "nothing tried", input: view({ attemptCount: 0, lastError: "[http_status] LCU HTTP 500" }), want: "" },
  ],
  attemptsText,
);

const kNames = new Map([[103, "阿狸"]]);
table<[number, string], string>(
  "champion labels",
  [
    { name: "known", input: [103, kChampionPlaceholder], want: "阿狸" },
    { name: "none", input: [0, kChampionPlaceholder], want: "未知英雄" },
    { name: "negative", input: [-4, kCurrentPlaceholder], want: "等待选人" },
    { name: "unknown candidate", input: [999, kChampionPlaceholder], want: "未知英雄 #999" },
    { name: "unknown current champion", input: [999, kCurrentPlaceholder], want: "等待选人 #999" },
  ],
  ([id, placeholder]) => championLabel(id, kNames, placeholder),
);

table<MayhemBenchView, string>(
  "countdown",
  [
    { name: "rounded up", input: view({ active: true, timeLeftMs: 12001 }), want: "13s" },
    { name: "zero", input: view({ active: true, timeLeftMs: 0 }), want: "—" },
    { name: "negative", input: view({ active: true, timeLeftMs: -200 }), want: "—" },
    { name: "inactive", input: view({ active: false, timeLeftMs: 5000 }), want: "—" },
  ],
  countdownText,
);

table<number | null, string>(
  "queue caption",
  [
    { name: "Mayhem", input: 2400, want: "海克斯大乱斗" },
    { name: "standard", input: 450, want: "极地大乱斗" },
    { name: "none", input: null, want: "大乱斗" },
    { name: "another queue", input: 420, want: "大乱斗" },
  ],
  queueCaption,
);

table<string, string>(
  "swap status texts",
  [
    { name: "disabled", input: "disabled", want: "等待设置预定目标" },
    { name: "armed", input: "armed", want: "已锁定“阿狸”，等待交换开放" },
    { name: "racing", input: "racing", want: "正在快速交换“阿狸”" },
    { name: "success", input: "success", want: "已交换到“阿狸”" },
    { name: "target taken", input: "target_taken", want: "预定目标已被取走" },
    { name: "client error", input: "client_error", want: "客户端接口暂时不可用" },
    { name: "waiting", input: "waiting_for_queue", want: "等待大乱斗选人" },
    { name: "unknown", input: "<b>new</b>", want: "等待大乱斗选人" },
  ],
  (status) => swapStatusText(status, "阿狸"),
);

table<unknown, Partial<MayhemBenchView>>(
  "bench view read defensively",
  [
    { name: "no record", input: null, want: kIdleBenchView },
    { name: "a list", input: [1, 2], want: kIdleBenchView },
    {
      name: "ids not a list",
      input: { active: true, championIds: "1,2" },
      want: { ...kIdleBenchView, active: true },
    },
    {
      name: "repeated, negative, fractional and text ids dropped",
      input: { championIds: [3, 3, -1, 0, 1.5, "4", 7] },
      want: { ...kIdleBenchView, championIds: [3, 7] },
    },
    {
      name: "mistyped fields take their defaults",
      input: { phase: 1, queueId: "450", active: "yes", timeLeftMs: "9", swapStatus: 5, lastError: null, attemptCount: 2.5 },
      want: kIdleBenchView,
    },
    {
      name: "a negative time stays (the countdown shows none)",
      input: { timeLeftMs: -5, swapStatus: "unknown_state" },
      want: { ...kIdleBenchView, timeLeftMs: -5, swapStatus: "unknown_state" },
    },
  ],
  readBenchView,
);

describe("bench view equality", () => {
  it("tells equal views from changed ones, ids by order", () => {
    const a = view({ championIds: [1, 2], attemptCount: 1 });
    expect(sameBenchView(a, view({ championIds: [1, 2], attemptCount: 1 }))).toBe(true);
    expect(sameBenchView(a, view({ championIds: [2, 1], attemptCount: 1 }))).toBe(false);
    expect(sameBenchView(a, view({ championIds: [1, 2], attemptCount: 2 }))).toBe(false);
  });
});

describe("augment catalog", () => {
  it("holds the telling rows in ascending id, found by id", () => {
    expect(MayhemAugmentCatalog.map((a) => [a.id, a.apiName, a.name, a.rarity, a.availability])).toEqual([
      [1001, "ARAM_ImTheJuggernaut", "泰坦的坚决", "kPrismatic", "active"],
      [1002, "ARAM_ApexInventor", "尖端发明家", "kGold", "active"],
      [1009, "ARAM_BuffBuddies", "霸符兄弟", "kSilver", "removed"],
      [2065, "ARAM_Terror", "惊惧", "kGold", "active"],
      [2111, "Bonk", "邦！", "kGold", "active"],
      [2144, "DoubleDefense", "加固护盾", "kSilver", "active"],
      [12317, "ARAM_PandorasBox", "潘朵拉的盒子", "kPrismatic", "active"],
    ]);
    expect(findAugment(1009)?.icon).toBe("/assets/aram-mayhem/augments/1009.png");
  });

  table<unknown, string | undefined>(
    "lookups",
    [
      { name: "known id", input: 2111, want: "邦！" },
      { name: "unknown id", input: 999, want: undefined },
      { name: "zero", input: 0, want: undefined },
      { name: "negative", input: -2065, want: undefined },
      { name: "fraction", input: 2065.5, want: undefined },
      { name: "the id as text", input: "2065", want: undefined },
    ],
    (id) => findAugment(id)?.name,
  );

  it("skips records of the wrong shape and a file that is not a list", () => {
    expect(parseCatalog("{")).toEqual([]);
    expect(parseCatalog("{}")).toEqual([]);
    const records = parseCatalog(JSON.stringify([{ id: "1" }, ...generatedCatalog(2).reverse()]));
    expect(records.map((r) => r.id)).toEqual([1001, 1002]);
  });

  const filter = (change: Partial<CatalogFilter>): CatalogFilter => ({ search: "", rarity: "all", availability: "active", ...change });
  const realIndex = indexCatalog(MayhemAugmentCatalog);
  const generatedIndex = indexCatalog(generatedCatalog(60));
  table<[ReturnType<typeof indexCatalog>, CatalogFilter], number[]>(
    "catalog filter",
    [
      { name: "active ones by default", input: [realIndex, filter({})], want: [1001, 1002, 2065, 2111, 2144, 12317] },
      { name: "removed ones alone", input: [realIndex, filter({ availability: "removed" })], want: [1009] },
      { name: "the internal prefix in any case", input: [realIndex, filter({ search: " aram_ " })], want: [1001, 1002, 2065, 12317] },
      { name: "a removed augment only with removed chosen", input: [realIndex, filter({ search: "BuffBuddies" })], want: [] },
      { name: "removed and searched", input: [realIndex, filter({ search: "buffbuddies", availability: "removed" })], want: [1009] },
      { name: "by name", input: [realIndex, filter({ search: "邦" })], want: [2111] },
      { name: "by rarity", input: [realIndex, filter({ rarity: "kSilver" })], want: [2144] },
      { name: "by description, the removed 1016 left out", input: [generatedIndex, filter({ search: "【所选技能】", rarity: "kPrismatic" })], want: [1001, 1031, 1046] },
      { name: "no match across fields", input: [generatedIndex, filter({ search: "1001\u0000aram" })], want: [] },
    ],
    ([index, f]) => filterCatalog(index, f).map((a) => a.id),
  );
});

describe("ranking filter", () => {
  const champions = Array.from({ length: 25 }, (_, i) => ({
    championId: i + 1,
    key: `champ${i + 1}`,
    name: `英雄${String.fromCharCode(65 + i)}`,
    rank: i + 1,
    tier: i % 6,
  }));
  table<[string, "all" | "T0" | "T3"], number[]>(
    "search and tier",
    [
      { name: "rank digits", input: ["1", "all"], want: [1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21] },
      { name: "name in any case", input: [" 英雄c ", "all"], want: [3] },
      { name: "tiers 0, 4 and 5 count as T3", input: ["", "T3"], want: [1, 5, 6, 7, 11, 12, 13, 17, 18, 19, 23, 24, 25] },
      { name: "tier and search together", input: ["2", "T0"], want: [2, 20] },
    ],
    ([search, tier]) => filterRanking(champions, search, tier).map((c) => c.rank),
  );
});

describe("backend records read defensively", () => {
  it("draws defaults for missing and mistyped fields", () => {
    const ranking = readRanking({
      champions: [{ championId: "1", key: 5, name: "<b>x</b>", rank: 2 }, null, 7],
      augmentSuitability: [
        { augmentId: 2065, champions: [{ championId: 1, key: "a", name: "A" }] },
        { augmentId: 2065, champions: [{ championId: 2, key: "b", name: "B" }, "x"] },
      ],
    });
    expect(ranking.champions).toEqual([{ championId: 0, key: "", name: "<b>x</b>", rank: 2, tier: 0 }]);
    expect(ranking.suitability.get(2065)).toEqual([{ championId: 2, key: "b", name: "B" }]);
    expect(readRanking("broken")).toEqual({ champions: [], suitability: new Map() });
    expect(readRecommendations({ augments: "x", stale: "yes" })).toEqual({ championKey: "", augments: [], updatedAt: 0, stale: false });
  });
});

describe("catalog file check", () => {
  const sound = () => generatedCatalog(3);
  const broken = (change: (records: Record<string, unknown>[]) => void) => {
    const records = sound() as unknown as Record<string, unknown>[];
    change(records);
    return records;
  };
  it("passes the shipped file", () => {
    expect(checkAugmentCatalog(augmentsFile)).toEqual([]);
  });
  table<unknown, string[]>(
    "broken records",
    [
      { name: "sound", input: sound(), want: [] },
      { name: "not a list", input: { id: 1 }, want: ["the catalog is not a JSON array"] },
      { name: "repeated id", input: broken((r) => (r[1].id = 1001)), want: ["record 1: id 1001 is not above the previous id 1001", "record 1 (id 1001): icon must be /assets/aram-mayhem/augments/1001.png"] },
      { name: "fractional id", input: broken((r) => (r[0].id = 1.5)), want: ["record 0: id must be a whole number above 0"] },
      { name: "unknown rarity", input: broken((r) => (r[0].rarity = "kBronze")), want: ["record 0 (id 1001): rarity must be kPrismatic, kGold or kSilver"] },
      { name: "rarity name that does not match", input: broken((r) => (r[0].rarityName = "黄金")), want: ["record 0 (id 1001): rarityName of kPrismatic must be 棱彩"] },
      { name: "availability", input: broken((r) => (r[2].availability = "gone")), want: ["record 2 (id 1003): availability must be active or removed"] },
      { name: "name of 11 characters", input: broken((r) => (r[0].name = "一二三四五六七八九十一")), want: ["record 0 (id 1001): name must have 1 to 10 characters"] },
      { name: "description of 8 characters", input: broken((r) => (r[0].description = "一二三四五六七八")), want: ["record 0 (id 1001): description must be empty or have 9 to 97 characters"] },
      { name: "description of 98 characters", input: broken((r) => (r[0].description = "效".repeat(98))), want: ["record 0 (id 1001): description must be empty or have 9 to 97 characters"] },
      { name: "icon of another id", input: broken((r) => (r[0].icon = "/assets/aram-mayhem/augments/1002.png")), want: ["record 0 (id 1001): icon must be /assets/aram-mayhem/augments/1001.png"] },
      { name: "missing text", input: broken((r) => delete r[0].apiName), want: ["record 0 (id 1001): apiName must be a text"] },
    ],
    checkAugmentCatalog,
  );

  it("fails the build on a broken file and on a file that is not JSON", () => {
    const dir = mkdtempSync(join(tmpdir(), "vorn-augments-"));
    try {
      const file = join(dir, "augments.json");
      const context = { addWatchFile() {}, error(message: string): never { throw new Error(message); } };
      const start = () => (augmentAssets({ catalogFile: file, publicDir: dir }).buildStart as unknown as (this: typeof context) => void).call(context);
      writeFileSync(file, JSON.stringify(broken((r) => (r[0].rarity = "kBronze"))));
      expect(start).toThrow(/rarity must be kPrismatic, kGold or kSilver/);
      writeFileSync(file, "[{");
      expect(start).toThrow(/is not JSON/);
      writeFileSync(file, JSON.stringify(sound()));
      expect(start).not.toThrow();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("placeholder icons", () => {
  const pixel = (png: Buffer, x: number, y: number) => {
    const idat = png.subarray(33 + 8, png.length - 12 - 4);
    const raw = inflateSync(idat);
    const at = y * (1 + 64 * 4) + 1 + x * 4;
    return [...raw.subarray(at, at + 4)];
  };
  it("is a 64 x 64 RGBA PNG with transparent corners and a frame in the rarity's colour", () => {
    const png = augmentIconPng(2065, "kGold");
    expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    expect(png.subarray(12, 16).toString("ascii")).toBe("IHDR");
    expect([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]]).toEqual([64, 64, 8, 6]);
    expect(pixel(png, 0, 0)).toEqual([0, 0, 0, 0]);
    expect(pixel(png, 32, 1)).toEqual([0xe3, 0xbe, 0x62, 255]);
    expect(pixel(augmentIconPng(2065, "kPrismatic"), 32, 1)).toEqual([0xba, 0x7c, 0xec, 255]);
  });
  it("marks ids apart, mirrored and never empty", () => {
    const marks = [1001, 1002, 1009, 2065, 2111, 2144, 12317].map((id) => JSON.stringify(markCells(id)));
    expect(new Set(marks).size).toBe(marks.length);
    for (const id of [1, 1001, 12317]) {
      const cells = markCells(id);
      expect(cells.every((row) => row[0] === row[4] && row[1] === row[3])).toBe(true);
      expect(cells.some((row) => row.some(Boolean))).toBe(true);
    }
  });
});
