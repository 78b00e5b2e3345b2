// @vitest-environment happy-dom
// The champion picker: its filter as tables, and the dialog itself.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { filterIndexed, indexChampions, type IndexedChampion, type LaneFilter } from "../src/champions/championFilter";
import type { ChampionEntry } from "../src/services/types";
import { table } from "./support/table";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

// The icons ask the image cache, which never answers here: the pictures stay blank.
(window as unknown as Record<string, unknown>).webkit = {
  messageHandlers: { vorn: { postMessage: () => new Promise<string>(() => {}) } },
};
localStorage.setItem("quor-language", "en");

const { setupTexts, i18n } = await import("../src/i18n");
const { ChampionPicker } = await import("../src/champions/ChampionPicker");
setupTexts();

const champ = (id: number, name: string, positions: string[] = []): ChampionEntry => ({ id, name, alias: "", positions });
const kCatalogue: ChampionEntry[] = [
  champ(1, "Annie", ["MIDDLE"]),
  champ(10, "Kayle", ["TOP", "MIDDLE"]),
  champ(103, "Ahri", ["MIDDLE"]),
  champ(110, "Varus", ["BOTTOM"]),
  champ(266, "Aatrox", ["TOP"]),
  champ(7, "Model 10", []),
  champ(8, "Bard (Support)", ["UTILITY"]),
  champ(9, "A.B", []),
];

const ids = (shown: IndexedChampion[]) => shown.map((champion) => champion.entry.id);

table<{ search: string; lane: LaneFilter; catalogue?: ChampionEntry[] }, number[]>(
  "picker filter",
  [
    { name: "empty search and ALL shows everything in order", input: { search: "", lane: "ALL" }, want: [1, 10, 103, 110, 266, 7, 8, 9] },
    { name: "a name, case and spaces ignored", input: { search: "  AHR ", lane: "ALL" }, want: [103] },
    { name: "a part of several names", input: { search: "a", lane: "ALL" }, want: [1, 10, 103, 110, 266, 8, 9] },
    { name: "10 matches ids and names", input: { search: "10", lane: "ALL" }, want: [10, 103, 110, 7] },
    { name: "a lane", input: { search: "", lane: "TOP" }, want: [10, 266] },
    { name: "a lane and a name", input: { search: "k", lane: "MIDDLE" }, want: [10] },
    { name: "a lane no champion plays", input: { search: "", lane: "JUNGLE" }, want: [] },
    { name: "an open bracket is plain text", input: { search: "(", lane: "ALL" }, want: [8] },
    { name: "a dot is plain text", input: { search: ".", lane: "ALL" }, want: [9] },
    { name: "a star is plain text", input: { search: "a*", lane: "ALL" }, want: [] },
    { name: "nothing matches", input: { search: "zzz", lane: "ALL" }, want: [] },
    { name: "an empty catalogue", input: { search: "", lane: "ALL", catalogue: [] }, want: [] },
    {
      name: "entries without an id above 0, names or positions lists are read safely",
      input: {
        search: "",
        lane: "ALL",
        catalogue: [
          null as unknown as ChampionEntry,
          { id: 0, name: "Zero" },
          { id: -3, name: "Negative" },
          { id: 12, name: 42 as unknown as string, positions: "TOP" },
          { id: 13, name: "Thirteen" },
        ],
      },
      want: [12, 13],
    },
  ],
  ({ search, lane, catalogue = kCatalogue }) => ids(filterIndexed(indexChampions(catalogue), search, lane)),
);

describe("picker index", () => {
  it("lower-cases the names once per catalogue, and only the query per search", () => {
    const spy = vi.spyOn(String.prototype, "toLocaleLowerCase");
    try {
      const index = indexChampions(kCatalogue);
      expect(spy).toHaveBeenCalledTimes(kCatalogue.length);
      spy.mockClear();
      for (const search of ["a", "an", "ann", "annie", "10"]) filterIndexed(index, search, "ALL");
      expect(spy).toHaveBeenCalledTimes(5);
    } finally {
      spy.mockRestore();
    }
  });
});

describe("champion picker dialog", () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(async () => {
    act(() => root.unmount());
    host.remove();
    await act(() => i18n.changeLanguage("en"));
  });

  const $ = (selector: string) => host.querySelector(selector) as HTMLElement | null;
  const $$ = (selector: string) => [...host.querySelectorAll<HTMLElement>(selector)];
  const type = (value: string) =>
    act(() => {
      const input = $(".champion-picker-search input") as HTMLInputElement;
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
      setter?.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });

  function render(props: Partial<Parameters<typeof ChampionPicker>[0]> = {}) {
    const handlers = { onClose: vi.fn(), onSelect: vi.fn(), onClear: vi.fn() };
    act(() =>
      root.render(<ChampionPicker title="Choose auto-pick champion" champions={kCatalogue} {...handlers} {...props} />),
    );
    return handlers;
  }

  it("shows the title, eyebrow, every champion and the count, and focuses the search", () => {
    render({ onClear: undefined });
    expect($("[role='dialog']")?.getAttribute("aria-label")).toBe("Choose auto-pick champion");
    expect($(".champion-picker-eyebrow")?.textContent).toBe("Automation");
    expect($$(".champion-picker-option .champion-picker-name").map((b) => b.textContent)).toEqual(kCatalogue.map((c) => c.name));
    // The name is the option's text; a title saying it again would be read as its description.
    expect($$(".champion-picker-option").filter((b) => b.hasAttribute("title"))).toEqual([]);
    expect($(".champion-picker-count")?.textContent).toBe("8 champions");
    expect($(".champion-picker-clear")).toBeNull();
    expect(document.activeElement).toBe($(".champion-picker-search input"));
    expect($$(".champion-picker-positions button").map((b) => b.textContent)).toEqual([
      "All",
      "Top",
      "Jungle",
      "Mid",
      "Bottom",
      "Support",
    ]);
  });

  const emptyCases = [
    { name: "empty catalogue, English", language: "en", catalogue: [], search: "", want: ["Champion list is unavailable", "0 champions"] },
    { name: "empty catalogue, Chinese", language: "zh-CN", catalogue: [], search: "", want: ["英雄列表暂时不可用", "共 0 位英雄"] },
    { name: "no match", language: "en", catalogue: kCatalogue, search: "zzz", want: ["No matching champions", "0 champions"] },
  ];
  it.each(emptyCases)("empty grid: $name", async ({ language, catalogue, search, want }) => {
    await act(() => i18n.changeLanguage(language));
    render({ champions: catalogue });
    if (search) type(search);
    expect([$(".champion-picker-empty")?.textContent, $(".champion-picker-count")?.textContent]).toEqual(want);
    expect($(".champion-picker-grid")).toBeNull();
  });

  it("filters by the lane buttons and the search together", () => {
    render();
    act(() => $("[data-lane='TOP']")?.click());
    expect($("[data-lane='TOP']")?.className).toBe("active");
    expect($$(".champion-picker-option").map((b) => b.dataset.championId)).toEqual(["10", "266"]);
    type("aat");
    expect($$(".champion-picker-option").map((b) => b.dataset.championId)).toEqual(["266"]);
    expect($(".champion-picker-count")?.textContent).toBe("1 champions");
  });

  it("marks the selected champions, passes the pressed id and does not close by itself", () => {
    const h = render({ selectedIds: [103] });
    expect($$(".champion-picker-option.selected").map((b) => b.dataset.championId)).toEqual(["103"]);
    expect($$(".champion-picker-check")).toHaveLength(1);
    act(() => $("[data-champion-id='266']")?.click());
    expect(h.onSelect).toHaveBeenCalledWith(266);
    expect(h.onClose).not.toHaveBeenCalled();
    expect($("[role='dialog']")).not.toBeNull();
  });

  // A wait keeps the buttons focusable (inactive); only "nothing to clear" takes one out of use.
  const state = (b: HTMLButtonElement) => (b.disabled ? "disabled" : b.getAttribute("aria-disabled") === "true" ? "inactive" : "active");
  const clearCases = [
    { name: "nothing selected", selectedIds: [], saving: false, want: { clear: "disabled", option: "active" } },
    { name: "selected, not saving", selectedIds: [1], saving: false, want: { clear: "active", option: "active" } },
    { name: "saving", selectedIds: [1], saving: true, want: { clear: "inactive", option: "inactive" } },
  ];
  it.each(clearCases)("clear button and choices: $name", ({ selectedIds, saving, want }) => {
    const h = render({ selectedIds, saving, clearLabel: "Disable auto pick" });
    const clear = $(".champion-picker-clear") as HTMLButtonElement;
    const option = $(".champion-picker-option") as HTMLButtonElement;
    expect(clear.textContent).toBe("Disable auto pick");
    expect({ clear: state(clear), option: state(option) }).toEqual(want);
    act(() => clear.click());
    act(() => option.click());
    expect(h.onClear).toHaveBeenCalledTimes(want.clear === "active" ? 1 : 0);
    expect(h.onSelect).toHaveBeenCalledTimes(want.option === "active" ? 1 : 0);
  });

  it("closes on Escape anywhere, on the close button and on a press on the backdrop only", () => {
    const h = render();
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(h.onClose).toHaveBeenCalledTimes(1);
    act(() => $(".champion-picker")?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(h.onClose).toHaveBeenCalledTimes(1);
    act(() => $(".champion-picker-backdrop")?.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(h.onClose).toHaveBeenCalledTimes(2);
    act(() => ($(".champion-picker-close") as HTMLButtonElement).click());
    expect(h.onClose).toHaveBeenCalledTimes(3);
    act(() => root.render(<></>));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(h.onClose).toHaveBeenCalledTimes(3);
  });

  it("shows names and titles as text", () => {
    const markup = "<img src=x onerror=alert(1)>&amp;";
    render({ champions: [champ(5, markup)], title: markup });
    expect($(".champion-picker-name")?.textContent).toBe(markup);
    expect($(".champion-picker-title")?.textContent).toBe(markup);
    expect(host.querySelectorAll("img[src='x']")).toHaveLength(0);
  });
});
