// The shared readers every reply decoder uses. The variants differ on purpose (a finite number
// or a whole one, lists kept among the entries or dropped, an empty text or a fallback); these
// cases hold each rule, so folding two variants into one fails here.
import { describe, expect, it } from "vitest";
import { isId, isRecord, num, numbers, plainRecords, record, records, text, texts, whole } from "../src/shared/recordReads";
import { table } from "./support/table";

interface Scalar {
  num: number;
  whole: number;
  isId: boolean;
  text: string;
  isRecord: boolean;
}

const scalar = (want: Partial<Scalar>): Scalar => ({ num: 0, whole: 0, isId: false, text: "", isRecord: false, ...want });

table<unknown, Scalar>(
  "scalar readers",
  [
    { name: "a positive whole number", input: 7, want: scalar({ num: 7, whole: 7, isId: true }) },
    { name: "a negative whole number", input: -3, want: scalar({ num: -3, whole: -3 }) },
    { name: "zero", input: 0, want: scalar({}) },
    { name: "a fraction", input: 1.5, want: scalar({ num: 1.5 }) },
    { name: "above 2^53, maybe rounded", input: 2 ** 60, want: scalar({ num: 2 ** 60 }) },
    { name: "not a number", input: NaN, want: scalar({}) },
    { name: "a numeric text", input: "12", want: scalar({ text: "12" }) },
    { name: "a plain object", input: { id: 1 }, want: scalar({ isRecord: true }) },
    { name: "a list", input: [1], want: scalar({}) },
    { name: "null", input: null, want: scalar({}) },
  ],
  (value) => ({ num: num(value), whole: whole(value), isId: isId(value), text: text(value), isRecord: isRecord(value) }),
);

describe("record readers", () => {
  it("give a text's fallback only for what is no text", () => {
    expect([text(undefined, "None"), text(5, "None"), text("", "None"), text("x", "None")]).toEqual(["None", "None", "", "x"]);
  });

  it("read a plain object as itself and anything else as an empty record", () => {
    const object = { a: 1 };
    expect(record(object)).toBe(object);
    expect([record([1]), record(null), record("x")]).toEqual([{}, {}, {}]);
  });

  it("keep or drop each kind of list entry by their own rule", () => {
    const mixed = [{ a: 1 }, [2], null, "x", 3, 2.5, NaN, true];
    expect({ records: records(mixed), plainRecords: plainRecords(mixed), texts: texts(mixed), numbers: numbers(mixed) }).toEqual({
      records: [{ a: 1 }, [2]],
      plainRecords: [{ a: 1 }],
      texts: ["x"],
      numbers: [3, 2.5],
    });
    for (const notAList of [{ 0: "x" }, "xs", null])
      expect([records(notAList), plainRecords(notAList), texts(notAList), numbers(notAList)]).toEqual([[], [], [], []]);
  });
});
