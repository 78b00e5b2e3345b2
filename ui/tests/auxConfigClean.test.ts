import { describe, expect, it } from "vitest";
import { cleanAuxConfig, cleanChampionIds } from "../src/shared/auxConfigClean";
import type { AuxConfig } from "../src/services/types";

describe("cleanChampionIds", () => {
  const cases: { name: string; input: unknown; max: number; want: number[] }[] = [
    { name: "valid list unchanged", input: [1, 103, 100000], max: 64, want: [1, 103, 100000] },
    { name: "out of range dropped", input: [0, -5, 100001, 7], max: 64, want: [7] },
    { name: "fractions and texts dropped", input: [1.5, "7", null, 8], max: 64, want: [8] },
    { name: "repeats keep the first", input: [3, 4, 3, 4, 5], max: 64, want: [3, 4, 5] },
    { name: "cut after cleaning", input: [0, 1, 1, 2, 3], max: 2, want: [1, 2] },
    { name: "not a list", input: { 0: 1 }, max: 64, want: [] },
    { name: "cut to 64", input: Array.from({ length: 80 }, (_, i) => i + 1), max: 64, want: Array.from({ length: 64 }, (_, i) => i + 1) },
  ];
  it.each(cases)("$name", ({ input, max, want }) => {
    expect(cleanChampionIds(input, max)).toEqual(want);
  });
});

describe("cleanAuxConfig", () => {
  const base = {
    autoAccept: true,
    autoAcceptDelay: 3,
    autoPickDefault: [1, 1, 0],
    autoBanSup: [200000, 12],
    autoPickTop: [],
    mayhemBenchSwapChampionId: 100001,
    mayhemBenchSwapBackupIds: [1, 2, 3],
    lobbyName: "VORN",
    lobbyPassword: "secret",
  } as unknown as AuxConfig;

  it("cleans the lists and the bench champion, keeping every other member and the key order", () => {
    const out = cleanAuxConfig(base) as unknown as Record<string, unknown>;
    expect(out.autoPickDefault).toEqual([1]);
    expect(out.autoBanSup).toEqual([12]);
    expect(out.mayhemBenchSwapChampionId).toBe(0);
    expect(out.mayhemBenchSwapBackupIds).toEqual([1, 2]);
    expect(out.lobbyPassword).toBe("secret");
    expect(Object.keys(out).slice(0, Object.keys(base).length)).toEqual(Object.keys(base));
  });

  it("leaves optional bench members out when the record has none", () => {
    const { mayhemBenchSwapChampionId: _a, mayhemBenchSwapBackupIds: _b, ...rest } = base;
    const out = cleanAuxConfig(rest as AuxConfig);
    expect("mayhemBenchSwapChampionId" in out).toBe(false);
    expect("mayhemBenchSwapBackupIds" in out).toBe(false);
  });

  it("does not change the record it was given", () => {
    const copy = structuredClone(base);
    cleanAuxConfig(base);
    expect(base).toEqual(copy);
  });
});
