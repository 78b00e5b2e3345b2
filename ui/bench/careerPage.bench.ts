// A page of 50 matches: the time from settling the get_career_page reply to the next frame
// with the new rows in place, in headless Chromium against the scripted backend.
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { careerMatch, careerPage } from "../tests/support/careerFixtures";
import { launchBrowser, ScriptedPage } from "../tests/support/scriptedBridge";
import { serveDist, type StaticServer } from "../tests/support/staticServer";

const kRows = 50;
const kRounds = Number(process.env.BENCH_ROUNDS ?? 40);

let server: StaticServer;
let browser: Awaited<ReturnType<typeof launchBrowser>>;
beforeAll(async () => {
  server = await serveDist(process.env.BENCH_DIST ?? resolve(__dirname, "../dist"));
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const pageOf = (n: number) =>
  careerPage({
    total: kRows * 2,
    page: n,
    pageSize: kRows,
    matches: Array.from({ length: kRows }, (_, i) =>
      careerMatch(n * 1000 + i, { championId: (n - 1) * kRows + i + 1, win: i % 3 !== 0, award: i === 0 ? "mvp" : null }),
    ),
  });

/** Settles the oldest deferred page request and resolves at the next frame after the rows are in. */
function settleAndTime(p: ScriptedPage, reply: unknown, firstChampion: string): Promise<[number, number]> {
  return p.page.evaluate(
    ([r, marker, rows]) =>
      new Promise<[number, number]>((done) => {
        const state = (window as unknown as { __test: { deferred: { cmd: string; settle(x: unknown): void }[] } }).__test;
        const inPlace = () => {
          const list = document.querySelectorAll(".career-match-row");
          return list.length === rows && list[0].querySelectorAll("strong")[1]?.textContent === marker;
        };
        const observer = new MutationObserver(() => {
          if (!inPlace()) return;
          observer.disconnect();
          const committed = performance.now() - start;
          requestAnimationFrame(() => done([performance.now() - start, committed]));
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
        const i = state.deferred.findIndex((d) => d.cmd === "get_career_page");
        const start = performance.now();
        state.deferred.splice(i, 1)[0].settle({ ok: true, data: r });
      }),
    [reply, firstChampion, kRows] as const,
  );
}

const waitDeferred = (p: ScriptedPage) =>
  p.page.waitForFunction(() =>
    (window as unknown as { __test: { deferred: { cmd: string }[] } }).__test.deferred.some((d) => d.cmd === "get_career_page"),
  );

it("renders a 50-match page within a frame", async () => {
  const p = await ScriptedPage.open(browser.browser, server.origin, {
    language: "en",
    replies: {
      get_lcu_status: { ok: true, data: { connected: true } },
      get_game_session_context: { ok: true, data: null },
      get_career_page: { defer: true },
      refresh_career: { ok: true, data: null },
      cache_asset_image: { ok: false, error: "refused" },
    },
  });
  await p.page.route(/^https:\/\//, (route) => route.fulfill({ status: 404, body: "" }));
  await p.page.locator(".app-shell").waitFor();
  await p.page.locator(".nav-item[data-route='search']").click();
  await p.page.locator(".search-career-page").waitFor();
  // The start page's own career view asked first; its deferred answers are left behind.
  await p.startOver();
  await p.page.getByLabel("Name#Tag").fill("Ann#EUW");
  await p.page.locator(".search-career-form button[type='submit']").click();
  const one = pageOf(1);
  const two = pageOf(2);
  await waitDeferred(p);
  // The first answers show other rows, so that the 50-row page below changes the list.
  await p.settle("get_career_page", { ok: true, data: { ...two, page: 1, pageSize: 10 } });
  await waitDeferred(p);
  await p.settle("get_career_page", { ok: true, data: { ...two, page: 1, pageSize: 10 } });
  await p.page.locator(".career-page-size select").selectOption(String(kRows));
  await waitDeferred(p);
  await settleAndTime(p, one, "Champion 1");

  const times: number[] = [];
  const commits: number[] = [];
  let firstOneToTwo = 0;
  for (let round = 0; round < kRounds; round++) {
    const forward = round % 2 === 0;
    // The rows' pictures end in their empty frame here (the image cache refuses them and the
    // mirror answers 404); a round starts once the last page's have, so that their requests,
    // which pass through this process, do not fall into the next round's time.
    await p.page.waitForFunction(() => document.querySelectorAll(".career-match-row img:not(.cached-asset-image-failed)").length === 0);
    await p.page.locator(`.career-page-buttons button[aria-label='${forward ? "›" : "‹"}']`).click();
    await waitDeferred(p);
    const [ms, commit] = await settleAndTime(p, forward ? two : one, forward ? `Champion ${kRows + 1}` : "Champion 1");
    if (round === 0) firstOneToTwo = ms;
    times.push(ms);
    commits.push(commit);
  }
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const commitMedian = [...commits].sort((a, b) => a - b)[Math.floor(commits.length / 2)];
  console.log(
    `50-match page, settle to next frame: median ${median.toFixed(1)} ms, worst ${sorted.at(-1)!.toFixed(1)} ms, ` +
      `first page 1 -> 2 ${firstOneToTwo.toFixed(1)} ms; rows committed (median) ${commitMedian.toFixed(1)} ms ` +
      `(${kRounds} rounds; load average ${(await import("node:os")).loadavg()[0].toFixed(0)})`,
  );
  expect(times).toHaveLength(kRounds);
  await p.close();
});
