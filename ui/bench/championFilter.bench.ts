// The champion picker's filter per keystroke over generated catalogues of 170 and 1,700
// entries: the time of one filter pass (the index is built once per catalogue, as the picker
// does). Prints figures; the picker's budget is 1 ms per pass.
import { expect, it } from "vitest";
import { filterIndexed, indexChampions, kLaneFilters, type LaneFilter } from "../src/champions/championFilter";
import type { ChampionEntry } from "../src/services/types";

const kRounds = Number(process.env.BENCH_ROUNDS ?? 2000);
const kSyllables = ["阿", "狸", "安", "妮", "亚", "托", "克", "斯", "凯", "尔", "瓦", "鲁", "巴", "德", "卡", "莎"];
const kLatin = ["Ahri", "Annie", "Aatrox", "Kayle", "Varus", "Bard", "Kai'Sa", "Lux"];

/** `count` entries with two- to four-character names, English aliases and one or two lanes. */
function catalogue(count: number): ChampionEntry[] {
  const out: ChampionEntry[] = [];
  for (let i = 0; i < count; i++) {
    const length = 2 + (i % 3);
    let name = "";
    for (let j = 0; j < length; j++) name += kSyllables[(i * 7 + j * 5) % kSyllables.length];
    const lanes = kLaneFilters.slice(1);
    out.push({
      id: i + 1,
      name: i % 10 === 0 ? `${kLatin[i % kLatin.length]} ${name}` : name,
      alias: `${kLatin[i % kLatin.length]}${i}`,
      positions: [lanes[i % lanes.length], lanes[(i * 3 + 1) % lanes.length]],
    });
  }
  return out;
}

// What a user types, one keystroke at a time, and a lane button.
const kKeystrokes: [string, string, LaneFilter][] = [
  ["empty search", "", "ALL"],
  ["one Chinese character", "阿", "ALL"],
  ["two Chinese characters", "阿托", "ALL"],
  ["one Latin letter", "a", "ALL"],
  ["a Latin word", "ahri", "ALL"],
  ["an id", "10", "ALL"],
  ["a lane", "", "MIDDLE"],
  ["a lane and a character", "克", "TOP"],
  ["no match", "zzz", "ALL"],
];

for (const size of [170, 1700]) {
  it(`filters ${size} champions per keystroke`, () => {
    const entries = catalogue(size);
    const start = performance.now();
    const index = indexChampions(entries);
    const indexMs = performance.now() - start;
    const lines = [`index of ${size} entries: ${indexMs.toFixed(3)} ms (once per catalogue)`];
    for (const [name, search, lane] of kKeystrokes) {
      const times: number[] = [];
      let shown = 0;
      // Warm-up passes, not counted: the first passes run before the JIT has compiled the loop.
      for (let round = 0; round < 200; round++) filterIndexed(index, search, lane);
      for (let round = 0; round < kRounds; round++) {
        const t0 = performance.now();
        shown = filterIndexed(index, search, lane).length;
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      const median = times[Math.floor(times.length / 2)];
      const p99 = times[Math.floor(times.length * 0.99)];
      lines.push(
        `${name}: ${shown} shown, median ${(median * 1000).toFixed(1)} µs, p99 ${(p99 * 1000).toFixed(1)} µs, worst ${times.at(-1)!.toFixed(3)} ms`,
      );
      expect(shown).toBeLessThanOrEqual(size);
    }
    console.log(lines.join("\n"));
  });
}
