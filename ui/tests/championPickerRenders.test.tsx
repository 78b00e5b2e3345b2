// @vitest-environment happy-dom
// What the champion picker renders again, told by React's Profiler: typing renders neither the
// page that holds the picker nor a champion button whose champion, selection and state stayed.
import { act, Profiler, type ProfilerOnRenderCallback } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChampionEntry } from "../src/services/types";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
localStorage.setItem("quor-language", "en");

// Every commit of a subtree, by the Profiler's id: "page", or "icon:<champion id>".
const commits: { id: string; phase: string }[] = [];
const record: ProfilerOnRenderCallback = (id, phase) => {
  commits.push({ id, phase });
};

// Each champion button's icon inside a Profiler of its own: a button that renders renders its icon.
vi.mock("../src/shared/ChampionIcon", () => ({
  ChampionIcon: ({ championId }: { championId: number }) => (
    <Profiler id={`icon:${championId}`} onRender={record}>
      <span className="icon" />
    </Profiler>
  ),
}));

const { setupTexts } = await import("../src/i18n");
const { ChampionPicker } = await import("../src/champions/ChampionPicker");
setupTexts();

const champ = (id: number, name: string): ChampionEntry => ({ id, name, alias: "", positions: ["MIDDLE"] });
const kCatalogue: ChampionEntry[] = [
  champ(1, "Annie"),
  champ(10, "Kayle"),
  champ(103, "Ahri"),
  champ(110, "Varus"),
  champ(266, "Aatrox"),
  champ(7, "Model 10"),
];

/** What the page's own render draws beside the picker. */
function PageBody() {
  return <p className="page-body">page</p>;
}

// The page as the loadout and automation pages hold the picker: its handlers are new functions
// on every render. `tick` stands for any page state the picker does not take.
interface PageProps {
  tick: number;
  selectedIds: number[];
  saving: boolean;
}
const pressed: { tick: number; id: number }[] = [];
function Page({ tick, selectedIds, saving }: PageProps) {
  return (
    <>
      <Profiler id="page" onRender={record}>
        <PageBody />
      </Profiler>
      <ChampionPicker
        title="Choose"
        champions={kCatalogue}
        selectedIds={selectedIds}
        saving={saving}
        onClose={() => undefined}
        onSelect={(id) => pressed.push({ tick, id })}
      />
    </>
  );
}

describe("champion picker renders", () => {
  let host: HTMLDivElement;
  let root: Root;
  let props: PageProps;
  /** Renders the page again with these props changed. */
  const show = (changed: Partial<PageProps>) => {
    props = { ...props, ...changed };
    act(() => root.render(<Page {...props} />));
  };
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
    props = { tick: 0, selectedIds: [], saving: false };
    show({});
    commits.length = 0;
    pressed.length = 0;
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  const type = (value: string) =>
    act(() => {
      const input = host.querySelector(".champion-picker-search input") as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  const shownIds = () => [...host.querySelectorAll<HTMLElement>(".champion-picker-option")].map((b) => Number(b.dataset.championId));
  /** The ids whose subtree committed in `phase`, in commit order. */
  const committed = (phase: string) => commits.filter((c) => c.phase === phase).map((c) => c.id);

  const cases: {
    name: string;
    act: () => void;
    want: { shown: number[]; updated: string[]; mounted: string[] };
  }[] = [
    {
      name: "typing that narrows the list",
      act: () => type("a"),
      want: { shown: [1, 10, 103, 110, 266], updated: [], mounted: [] },
    },
    {
      name: "typing letter by letter down to one champion",
      act: () => ["a", "ah", "ahr"].forEach(type),
      want: { shown: [103], updated: [], mounted: [] },
    },
    {
      name: "typing that widens the list again mounts only the champions it brings back",
      act: () => ["ahr", ""].forEach(type),
      want: { shown: [1, 10, 103, 110, 266, 7], updated: [], mounted: ["icon:1", "icon:10", "icon:110", "icon:266", "icon:7"] },
    },
    {
      name: "a page render with new handler functions",
      act: () => show({ tick: 1 }),
      want: { shown: [1, 10, 103, 110, 266, 7], updated: ["page"], mounted: [] },
    },
    {
      name: "a choice renders the chosen champion's button only",
      act: () => show({ selectedIds: [266] }),
      want: { shown: [1, 10, 103, 110, 266, 7], updated: ["page", "icon:266"], mounted: [] },
    },
  ];
  it.each(cases)("$name", ({ act: run, want }) => {
    run();
    expect({ shown: shownIds(), updated: committed("update"), mounted: committed("mount") }).toEqual(want);
  });

  it("keeps the elements of the champions that stay shown while typing", () => {
    const before = host.querySelector("[data-champion-id='103']");
    const icon = before?.querySelector(".icon");
    for (const value of ["a", "ah", "", "hri"]) {
      type(value);
      expect(host.querySelector("[data-champion-id='103']")).toBe(before);
      expect(before?.querySelector(".icon")).toBe(icon);
    }
  });

  it("hands a press to the page's latest handler, and saving still makes every button wait", () => {
    show({ tick: 1 });
    act(() => (host.querySelector("[data-champion-id='110']") as HTMLButtonElement).click());
    expect(pressed).toEqual([{ tick: 1, id: 110 }]);
    show({ saving: true });
    const options = [...host.querySelectorAll<HTMLButtonElement>(".champion-picker-option")];
    expect(options.every((b) => b.getAttribute("aria-disabled") === "true")).toBe(true);
    act(() => options[0].click());
    expect(pressed).toEqual([{ tick: 1, id: 110 }]);
  });

  it("shows a repeated id twice and keeps both elements while typing", () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      const repeated = [champ(1, "Annie"), champ(103, "Ahri"), champ(103, "Ahri")];
      act(() => root.render(<ChampionPicker title="Choose" champions={repeated} onClose={() => undefined} onSelect={() => undefined} />));
      const before = [...host.querySelectorAll("[data-champion-id='103']")];
      type("ah");
      expect(shownIds()).toEqual([103, 103]);
      const after = [...host.querySelectorAll("[data-champion-id='103']")];
      expect(after.map((e, i) => e === before[i])).toEqual([true, true]);
      expect(errors).not.toHaveBeenCalled();
    } finally {
      errors.mockRestore();
    }
  });
});
