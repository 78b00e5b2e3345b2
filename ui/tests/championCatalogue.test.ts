// The one decoder of list_champions and the name map read from it: what every page that shows
// or picks champions sees for a reply.
import { describe, expect, it } from "vitest";
import { championNames, championsOf } from "../src/champions/catalogue";
import { table } from "./support/table";

const ids = (value: unknown) => championsOf(value).map((entry) => entry.id);

table<unknown, number[]>(
  "catalogue ids",
  [
    { name: "whole ids above 0 in reply order", input: [{ id: 103 }, { id: 1 }], want: [103, 1] },
    { name: "the first of a repeated id", input: [{ id: 7, name: "A" }, { id: 7, name: "B" }], want: [7] },
    { name: "0, negative, fractional and text ids dropped", input: [{ id: 0 }, { id: -2 }, { id: 1.5 }, { id: "4" }, { id: 5 }], want: [5] },
    { name: "an id above 2^53 (rounded on its way) dropped", input: [{ id: 2 ** 60 }, { id: 2 ** 53 - 1 }], want: [2 ** 53 - 1] },
    { name: "entries that are no objects dropped", input: [null, 3, "x", [{ id: 1 }], { id: 2 }], want: [2] },
    { name: "a reply that is no list", input: { id: 1 }, want: [] },
  ],
  ids,
);

describe("catalogue entries", () => {
  it("names a nameless champion by its id, reads alias and lanes as texts and keeps other fields", () => {
    expect(championsOf([{ id: 7, name: 5, alias: null, positions: ["TOP", 2, "JUNGLE"], title: "x" }])).toEqual([
      { id: 7, name: "7", alias: "", positions: ["TOP", "JUNGLE"], title: "x" },
    ]);
  });

  it("maps each id to its catalogue name, the first entry of a repeated id counting", () => {
    const names = championNames(championsOf([{ id: 103, name: "Ahri" }, { id: 7, name: "" }, { id: 103, name: "Other" }]));
    expect([...names]).toEqual([
      [103, "Ahri"],
      [7, "7"],
    ]);
  });
});
