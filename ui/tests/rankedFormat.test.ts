import { gamesText, laneOf, rankChange, rankedErrorText, rateText, tierBadge, webImageUrl } from "../src/loadout/rankedFormat";
import { table } from "./support/table";

table(
  "ranked rates",
  [
    { name: "two decimals", input: 52.346 as unknown, want: "52.35%" },
    { name: "zero", input: 0, want: "--" },
    { name: "negative", input: -3, want: "--" },
    { name: "not finite", input: Number.POSITIVE_INFINITY, want: "--" },
    { name: "absent", input: undefined, want: "--" },
  ],
  rateText,
);

table(
  "ranked sample sizes",
  [
    { name: "ten thousands", input: 15230 as unknown, want: "1.5万" },
    { name: "grouped", input: 9876, want: "9,876" },
    { name: "absent", input: null, want: "0" },
  ],
  gamesText,
);

table(
  "tier badges",
  [
    { name: "OP", input: 0 as unknown, want: { text: "OP", className: "tier-0" } },
    { name: "tier 2", input: 2, want: { text: "2", className: "tier-2" } },
    { name: "tier 7 shows 5", input: 7, want: { text: "5", className: "tier-5" } },
    { name: "tier 1.5 shows as it is", input: 1.5, want: { text: "1.5", className: "tier-1.5" } },
    { name: "tier 5.5 shows 5 in class 5", input: 5.5, want: { text: "5", className: "tier-5" } },
    { name: "tier 0.5 shows its number", input: 0.5, want: { text: "0.5", className: "tier-0.5" } },
    { name: "absent counts as the lowest", input: undefined, want: { text: "5", className: "tier-5" } },
  ],
  tierBadge,
);

table(
  "rank changes",
  [
    { name: "12 to 9 is up 3", input: [9, 12] as [unknown, unknown], want: { text: "↑ 3", className: "up" } },
    { name: "down", input: [5, 3], want: { text: "↓ 2", className: "down" } },
    { name: "same", input: [4, 4], want: { text: "—", className: "same" } },
    { name: "no previous rank", input: [4, null], want: { text: "新", className: "same" } },
  ],
  ([rank, previous]) => rankChange(rank, previous),
);

table(
  "lanes from a champion's positions",
  [
    { name: "jug", input: "jug" as unknown, want: "JUNGLE" },
    { name: "adc", input: "ADC", want: "BOTTOM" },
    { name: "sup", input: " sup ", want: "UTILITY" },
    { name: "mid", input: "MID", want: "MIDDLE" },
    { name: "unknown", input: "FILL", want: undefined },
    { name: "not a text", input: 3, want: undefined },
  ],
  laneOf,
);

table(
  "ranked error texts",
  [
    { name: "text unchanged", input: "统计站点暂时不可用" as unknown, want: "统计站点暂时不可用" },
    { name: "an error's message", input: new Error("boom"), want: "boom" },
    { name: "a record as JSON", input: { code: 5 }, want: '{"code":5}' },
    { name: "nothing to write", input: undefined, want: "未知错误" },
  ],
  rankedErrorText,
);

table(
  "tier row pictures",
  [
    { name: "https", input: "https://img.example/a.png" as unknown, want: "https://img.example/a.png" },
    { name: "javascript address", input: "javascript:alert(1)", want: undefined },
    { name: "data address", input: "data:image/png;base64,AAAA", want: undefined },
    { name: "relative", input: "/a.png", want: undefined },
    { name: "not a text", input: 5, want: undefined },
  ],
  webImageUrl,
);
