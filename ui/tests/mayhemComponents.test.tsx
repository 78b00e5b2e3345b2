// @vitest-environment happy-dom
// The augment icon row and the catalog grid as components: the grid takes its catalog as a
// property, so load-more and its reset run on a generated 60-record catalog.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { generatedCatalog } from "./support/mayhemFixtures";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;
localStorage.setItem("quor-language", "en");

const { setupTexts } = await import("../src/i18n");
const { AugmentIconRow } = await import("../src/mayhem/AugmentIconRow");
const { MayhemAugmentGrid } = await import("../src/mayhem/MayhemAugmentGrid");
const { MayhemAugmentDetail } = await import("../src/mayhem/MayhemAugmentDetail");
setupTexts();

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

describe("augment icon row", () => {
  it("draws a known id once and an unknown one as a ? box", () => {
    act(() => root.render(<AugmentIconRow augmentIds={[0, 2065, 2065, 999]} className="career-augment-icons" label="Augments" />));
    const row = host.querySelector(".aram-augment-icons.career-augment-icons")!;
    expect(row.getAttribute("aria-label")).toBe("Augments");
    const icons = [...row.querySelectorAll("img.aram-augment-icon")];
    expect(icons.map((i) => [i.getAttribute("src"), i.getAttribute("alt"), i.getAttribute("width"), i.className])).toEqual([
      ["/assets/aram-mayhem/augments/2065.png", "惊惧", "19", "aram-augment-icon rarity-kgold"],
    ]);
    const unknown = [...row.querySelectorAll(".aram-augment-unknown")];
    expect(unknown.map((u) => [u.textContent, u.getAttribute("title"), u.getAttribute("aria-label")])).toEqual([
      ["?", "未知强化 #999", "未知强化 #999"],
    ]);
  });

  it("draws nothing for 0 and negative ids, and the default label otherwise", () => {
    act(() => root.render(<AugmentIconRow augmentIds={[0, -2065]} />));
    expect(host.innerHTML).toBe("");
    act(() => root.render(<AugmentIconRow augmentIds={[12317]} size={24} />));
    expect(host.querySelector(".aram-augment-icons")?.getAttribute("aria-label")).toBe("海克斯强化");
    expect(host.querySelector("img")?.getAttribute("width")).toBe("24");
  });
});

describe("catalog grid", () => {
  const catalog = generatedCatalog(60);
  const activeCount = catalog.filter((a) => a.availability === "active").length;
  const cards = () => host.querySelectorAll(".mayhem-augment-card").length;
  const more = () => host.querySelector<HTMLButtonElement>(".mayhem-load-more");
  const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent === text)!;
  const opened: number[] = [];
  const render = () =>
    act(() =>
      root.render(
        <MayhemAugmentGrid catalog={catalog} suitability={new Map()} onOpenAugment={(a) => opened.push(a.id)} onChooseChampion={() => {}} />,
      ),
    );

  it("shows 24 cards, grows by 24 and starts again at 24 when a filter changes", () => {
    render();
    expect(host.querySelector(".mayhem-catalog-count")?.textContent).toBe(`${activeCount} augments`);
    expect(cards()).toBe(24);
    expect(more()?.textContent).toBe(`Show more (${activeCount - 24} remaining)`);
    act(() => more()!.click());
    expect(cards()).toBe(48);
    act(() => more()!.click());
    expect(cards()).toBe(activeCount);
    expect(more()).toBeNull();
    act(() => button("Gold").click());
    expect(cards()).toBe(Math.min(24, catalog.filter((a) => a.availability === "active" && a.rarity === "kGold").length));
    act(() => button("All rarities").click());
    expect(cards()).toBe(24);
    act(() => button("Removed").click());
    expect(cards()).toBe(catalog.length - activeCount);
    expect(button("Removed").className).toBe("active");
  });

  it("opens the detail on click, Enter and Space on the card itself", () => {
    render();
    opened.length = 0;
    const first = host.querySelector<HTMLElement>(".mayhem-augment-card")!;
    expect(first.getAttribute("aria-label")).toBe("View 强化1001 details");
    expect(first.className).toBe("mayhem-augment-card rarity-kprismatic");
    act(() => first.click());
    for (const key of ["Enter", " ", "a"]) {
      const e = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
      act(() => {
        first.dispatchEvent(e);
      });
      expect(e.defaultPrevented).toBe(key !== "a");
    }
    expect(opened).toEqual([1001, 1001, 1001]);
  });
});

describe("augment detail", () => {
  const [augment] = generatedCatalog(1);
  const cases = [
    { name: "with suitable champions", champions: [{ championId: 103, key: "ahri", name: "Ahri" }], want: { buttons: 1, empty: 0 } },
    { name: "with none", champions: [], want: { buttons: 0, empty: 1 } },
  ];
  it.each(cases)("shows the hint to choose a champion $name", ({ champions, want }) => {
    act(() => root.render(<MayhemAugmentDetail augment={augment} champions={champions} onClose={() => {}} onChooseChampion={() => {}} />));
    const block = host.querySelector(".mayhem-augment-detail-champions")!;
    expect([...block.querySelectorAll("p")].map((p) => p.textContent)[0]).toBe("Select a champion to view its augment recommendations");
    expect(block.querySelectorAll(".mayhem-augment-detail-champion-list button").length).toBe(want.buttons);
    expect(block.querySelectorAll(".mayhem-augment-detail-empty").length).toBe(want.empty);
  });
});
