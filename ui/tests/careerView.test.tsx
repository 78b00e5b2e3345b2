// @vitest-environment happy-dom
// The career view as the start dashboard embeds it (no page shows it that way yet).
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { careerPage, matchDetail } from "./support/careerFixtures";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

type Answer = { ok: true; data: unknown } | { ok: false; error: string };
const calls: { cmd: string; args: Record<string, unknown> }[] = [];
let answers: Record<string, Answer> = {};
const held: { cmd: string; settle(answer: Answer): void }[] = [];
let holding = new Set<string>();

(window as unknown as Record<string, unknown>).webkit = {
  messageHandlers: {
    vorn: {
      postMessage(text: string) {
        const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
        calls.push({ cmd, args });
        const reply = (a: Answer) => JSON.stringify(a.ok ? { id, ok: true, data: a.data } : { id, ok: false, error: a.error });
        if (holding.has(cmd)) return new Promise<string>((done) => held.push({ cmd, settle: (a) => done(reply(a)) }));
        return Promise.resolve(reply(answers[cmd] ?? { ok: false, error: `Unknown command ${cmd}` }));
      },
    },
  },
};
localStorage.setItem("quor-language", "en");

const { setupTexts } = await import("../src/i18n");
const { CareerView } = await import("../src/career/CareerView");
const { MatchDetailModal } = await import("../src/career/MatchDetailModal");
setupTexts();

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  calls.length = 0;
  held.length = 0;
  holding = new Set();
  answers = { get_career_page: { ok: true, data: careerPage() }, refresh_career: { ok: true, data: null }, get_match_detail: { ok: true, data: matchDetail(9001) } };
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const flush = () => act(async () => {});
const argsOf = (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const noop = () => {};

describe("embedded career view", () => {
  it("shows the friendly prompt when no client is connected and nothing is stored", async () => {
    answers.get_career_page = { ok: false, error: "[disconnected] LCU is not connected" };
    act(() => root.render(<CareerView embedded onOpenCareer={noop} />));
    expect(host.querySelector(".career-loading")?.textContent).toBe("Loading…");
    await flush();
    expect(host.querySelector(".career-empty-state strong")?.textContent).toBe("Career unavailable");
    expect(host.querySelector(".career-empty-state p")?.textContent).toBe(
      "No local match data is available. Connect the client and try again.",
    );
    // The current summoner: no name sent, the default page size.
    expect(argsOf("get_career_page")).toEqual([{ page: 1, pageSize: 5, queue: "all", result: "all" }]);
    // The catalogues are asked for once, together, and their failure changes nothing.
    expect(calls.map((c) => c.cmd).filter((c) => c.startsWith("list_")).sort()).toEqual(["list_champions", "list_items", "list_summoner_spells"]);
  });

  it("has no identity strip and titles its toolbar", async () => {
    act(() => root.render(<CareerView embedded onOpenCareer={noop} />));
    await flush();
    expect(host.querySelector(".career-view")?.className).toBe("career-view embedded");
    expect(host.querySelector(".career-toolbar")?.className).toBe("career-toolbar embedded");
    expect(host.querySelector(".career-identity")).toBeNull();
    expect(host.querySelector(".career-toolbar-title")?.textContent).toBe("My matches");
    expect(host.querySelectorAll(".career-match-row")).toHaveLength(2);
  });

  it("does not restart the first load when the caller passes new inline functions", async () => {
    const resolved: string[] = [];
    const render = () =>
      root.render(<CareerView embedded onResolved={(n) => resolved.push(n)} onOpenCareer={() => undefined} />);
    act(render);
    await flush();
    for (let i = 0; i < 3; i++) {
      act(render);
      await flush();
    }
    expect(argsOf("get_career_page")).toEqual([
      { page: 1, pageSize: 5, queue: "all", result: "all" },
      { targetPuuid: "puuid-ann", page: 1, pageSize: 5, queue: "all", result: "all" },
    ]);
    expect(resolved).toEqual(["Ann#EUW"]);
    expect(argsOf("refresh_career")).toEqual([{ targetPuuid: "puuid-ann" }]);

    // A new page size is a new first load.
    act(() => root.render(<CareerView embedded initialPageSize={20} onOpenCareer={noop} />));
    await flush();
    expect(argsOf("get_career_page").slice(2)).toEqual([
      { page: 1, pageSize: 20, queue: "all", result: "all" },
      { targetPuuid: "puuid-ann", page: 1, pageSize: 20, queue: "all", result: "all" },
    ]);
  });

  it("opens the initial match at once and again for a new initial id, but not for an unsafe one", async () => {
    const view = (gameId: number | undefined) => <CareerView embedded initialGameId={gameId} onOpenCareer={noop} />;
    act(() => root.render(view(9001)));
    await flush();
    expect(document.querySelector("[role='dialog']")).not.toBeNull();
    act(() => (document.querySelector(".match-detail-close") as HTMLButtonElement).click());
    expect(document.querySelector("[role='dialog']")).toBeNull();
    act(() => root.render(view(9002)));
    await flush();
    act(() => root.render(view(2 ** 53 + 2)));
    await flush();
    expect(argsOf("get_match_detail")).toEqual([{ gameId: 9001 }, { gameId: 9002 }]);
  });

  it("hands the opened match's id on with a participant's name", async () => {
    const opened: [string, number][] = [];
    act(() => root.render(<CareerView embedded initialGameId={9001} onOpenCareer={(n, id) => opened.push([n, id])} />));
    await flush();
    const bo = [...document.querySelectorAll<HTMLButtonElement>(".match-detail-identity")].find((b) => b.textContent?.includes("Bo#KR1"));
    act(() => bo!.click());
    expect(opened).toEqual([["Bo#KR1", 9001]]);
    expect(document.querySelector("[role='dialog']")).toBeNull();
  });

  it("ignores answers that arrive after it has gone", async () => {
    holding = new Set(["get_career_page"]);
    act(() => root.render(<CareerView embedded onOpenCareer={noop} />));
    act(() => root.render(<></>));
    await act(async () => held[0].settle({ ok: true, data: careerPage() }));
    expect(host.innerHTML).toBe("");
    expect(argsOf("refresh_career")).toEqual([]);
  });

  it("drops the reload that Refresh schedules when the view goes first", async () => {
    act(() => root.render(<CareerView embedded onOpenCareer={noop} />));
    await flush();
    const before = argsOf("get_career_page").length;
    vi.useFakeTimers();
    try {
      act(() => (host.querySelector(".career-refresh") as HTMLButtonElement).click());
      await flush();
      expect(argsOf("refresh_career")).toHaveLength(2);
      act(() => root.render(<></>));
      act(() => vi.advanceTimersByTime(800));
      await flush();
      expect(argsOf("get_career_page")).toHaveLength(before);
    } finally {
      vi.useRealTimers();
    }
  });

  it("renders its rows again for late catalogues, a language switch and the opened match", async () => {
    holding = new Set(["list_champions", "list_items"]);
    act(() => root.render(<CareerView embedded onOpenCareer={noop} />));
    await flush();
    const rows = () => [...host.querySelectorAll(".career-match-row")];
    const shown = () =>
      rows().map((r) => [r.querySelector(".career-match-result strong")?.textContent, r.querySelector(".career-match-champion strong")?.textContent]);
    const items = () => rows().map((r) => r.querySelectorAll(".career-match-items img").length);
    expect(shown()).toEqual([["Victory", "Champion 103"], ["Defeat", "Champion 103"]]);
    expect(items()).toEqual([0, 0]);

    const settle = async (cmd: string, data: unknown) => {
      held.find((h) => h.cmd === cmd)!.settle({ ok: true, data });
      await flush();
    };
    await settle("list_champions", [{ id: 103, name: "Ahri" }]);
    await settle("list_items", [{ id: 3031, name: "Infinity Edge", iconUrl: "https://cdn.example/3031.png" }]);
    expect(shown()).toEqual([["Victory", "Ahri"], ["Defeat", "Ahri"]]);
    expect(items()).toEqual([1, 1]);

    const { i18n } = await import("../src/i18n");
    try {
      await act(() => i18n.changeLanguage("zh-CN"));
      expect(shown()).toEqual([["胜利", "Ahri"], ["失败", "Ahri"]]);
    } finally {
      await act(() => i18n.changeLanguage("en"));
    }
    expect(shown()[0][0]).toBe("Victory");

    act(() => (rows()[1] as HTMLButtonElement).click());
    await flush();
    expect(rows().map((r) => r.classList.contains("active"))).toEqual([false, true]);
    act(() => (host.querySelector(".match-detail-close") as HTMLButtonElement).click());
    expect(rows().map((r) => r.classList.contains("active"))).toEqual([false, false]);
  });

  it("highlights nobody with an empty focus puuid", async () => {
    const detail = matchDetail(9001);
    for (const p of detail.participants) p.puuid = "";
    const maps = { championNames: new Map(), itemCatalog: new Map(), spellCatalog: new Map() };
    const modal = (focusPuuid: string) => (
      <MatchDetailModal detail={detail} loading={false} focusPuuid={focusPuuid} {...maps} onOpenCareer={noop} onClose={noop} />
    );
    act(() => root.render(modal("")));
    expect(host.querySelectorAll(".match-detail-player")).toHaveLength(4);
    expect(host.querySelectorAll(".match-detail-player.focus")).toHaveLength(0);
    detail.participants[1].puuid = "puuid-bo";
    act(() => root.render(modal("puuid-bo")));
    expect([...host.querySelectorAll(".match-detail-player.focus .match-detail-names strong")].map((e) => e.textContent)).toEqual(["Bo#KR1"]);
  });
});
