import { describe, expect, it } from "vitest";

export interface Case<I, W> {
  name: string;
  input: I;
  want: W;
}

/** One named test per case: `run(input)` must equal `want`. */
export function table<I, W>(title: string, cases: Case<I, W>[], run: (input: I) => W) {
  describe(title, () => {
    it.each(cases)("$name", ({ input, want }) => {
      expect(run(input)).toEqual(want);
    });
  });
}
