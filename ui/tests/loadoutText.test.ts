import { laneLabel, plainText, startLane } from "../src/loadout/loadoutText";
import { table } from "./support/table";

table(
  "plainText: markup removed by a scan",
  [
    { name: "tags dropped, blanks joined", input: "<b>Deal</b>  <font color='#fff'>30</font>\n damage", want: "Deal 30 damage" },
    { name: "a script tag is only text removed", input: "<script>alert(1)</script>ok", want: "alert(1) ok" },
    { name: "an unclosed angle bracket stays", input: "HP < 50%", want: "HP < 50%" },
    { name: "a tag right after a word leaves a space", input: "one<br>two", want: "one two" },
    { name: "not a text", input: 12, want: "" },
  ],
  plainText,
);

table(
  "lane labels",
  [
    { name: "top", input: "TOP", want: "上路" },
    { name: "support", input: "UTILITY", want: "辅助" },
    { name: "lower case is no lane", input: "middle", want: undefined },
    { name: "not a text", input: null, want: undefined },
  ],
  laneLabel,
);

table(
  "the lane of a champion chosen by hand",
  [
    { name: "first listed lane", input: ["jungle", "TOP"], want: "JUNGLE" },
    { name: "middle listed", input: ["MIDDLE"], want: "MIDDLE" },
    { name: "empty list", input: [], want: "MIDDLE" },
    { name: "not a list", input: "TOP", want: "MIDDLE" },
    { name: "an unknown word", input: ["ADC"], want: "MIDDLE" },
  ],
  startLane,
);
