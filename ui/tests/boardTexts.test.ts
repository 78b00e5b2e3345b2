// The board's shared texts give what the rows' own i18next lookups would, in both languages,
// for values that look like markup, placeholders or nested lookups.
import { describe, expect, it } from "vitest";
import { boardTexts } from "../src/game/boardTexts";
import { i18n, setupTexts } from "../src/i18n";

setupTexts();

const kValues: { name: string; champion: string; result: string; kda: string }[] = [
  { name: "plain", champion: "Ahri", result: "Victory", kda: "5/2/9" },
  { name: "markup", champion: "<b>A&B</b>", result: "<i>", kda: "&amp;" },
  { name: "placeholders of the text", champion: "{{kda}}", result: "{{champion}}", kda: "{{result}}" },
  { name: "a nested lookup", champion: "$t(game.you)", result: "$t(career.victory)", kda: "$t(nav.settings)" },
  { name: "empty", champion: "", result: "", kda: "" },
];

describe.each(["en", "zh-CN"])("board texts in %s", (language) => {
  const t = i18n.getFixedT(language);
  const texts = boardTexts(t, new Map([[103, "阿狸"]]));

  it.each(kValues)("a row's accessible name: $name", ({ champion, result, kda }) => {
    expect(texts.openMatch(champion, result, kda)).toBe(t("game.openMatch", { champion, result, kda }));
  });

  it("results, queue names and champion names, twice each", () => {
    for (let round = 0; round < 2; round++) {
      expect(["win", "lose", "remake"].map((o) => texts.result(o as "win"))).toEqual(
        ["career.victory", "career.defeat", "career.remake"].map((key) => t(key)),
      );
      for (const key of ["solo", "aram", "other", "no-such-queue"]) expect(texts.queue(key)).toBe(t(`queues.${key}`));
      expect(texts.championName(103)).toBe("阿狸");
      expect(texts.championName(7)).toBe(t("start.championFallback", { id: 7 }));
      expect(texts.championName(0)).toBe(t("start.championFallback", { id: 0 }));
    }
  });
});
