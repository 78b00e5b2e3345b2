// The augment catalog filter over a generated 252-record catalog, per filter kind: the time of
// one filter pass (the lower-cased texts are built once, as the page does at load). Prints
// figures; the page's budget is 5 ms per pass.
import { expect, it } from "vitest";
import { filterCatalog, indexCatalog, type CatalogFilter } from "../src/mayhem/catalogFilter";
import { generatedCatalog } from "../tests/support/mayhemFixtures";

const kRounds = Number(process.env.BENCH_ROUNDS ?? 2000);

const kKinds: [string, CatalogFilter][] = [
  ["availability only", { search: "", rarity: "all", availability: "active" }],
  ["rarity", { search: "", rarity: "kGold", availability: "active" }],
  ["removed", { search: "", rarity: "all", availability: "removed" }],
  ["search by apiName prefix", { search: "ARAM_", rarity: "all", availability: "active" }],
  ["search by description", { search: "【所选技能】", rarity: "all", availability: "active" }],
  ["search without a match", { search: "不存在的强化效果", rarity: "all", availability: "active" }],
];

it("filters 252 augments per kind", () => {
  const catalog = generatedCatalog(252);
  const start = performance.now();
  const index = indexCatalog(catalog);
  const indexMs = performance.now() - start;
  const lines = [`index of 252 records: ${indexMs.toFixed(3)} ms (once)`];
  for (const [name, filter] of kKinds) {
    const times: number[] = [];
    let shown = 0;
    // Warm-up passes, not counted: the first passes run before the JIT has compiled the loop.
    for (let round = 0; round < 200; round++) filterCatalog(index, filter);
    for (let round = 0; round < kRounds; round++) {
      const t0 = performance.now();
      shown = filterCatalog(index, filter).length;
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    lines.push(`${name}: ${shown} shown, median ${(median * 1000).toFixed(1)} µs, worst ${times.at(-1)!.toFixed(3)} ms`);
    expect(shown).toBeGreaterThanOrEqual(0);
  }
  console.log(lines.join("\n"));
});
