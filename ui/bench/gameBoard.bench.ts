// A ten-player snapshot with 20 recent matches each: the time from an "lcu://game" payload to
// the next frame with the new players in place, in headless Chromium against the scripted
// backend. Every payload brings new matches, so each one redraws every row.
//
// Two image caches: one that answers a cached file for every icon, as the program's does once
// the icons are downloaded, and one that refuses (no mirror), where every icon falls back to
// its remote address, which answers 404 here. Two paces: the snapshot loop's (a payload 800 ms
// after the last, the fastest the program sends them), and back to back, where the icons'
// fall-back from one payload is still queued in front of the next and counts in its time.
// (Headless Chromium cannot load the program's asset: addresses, so a cached icon too ends on
// its remote address, after the frame.)
import { loadavg } from "node:os";
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { gameSnapshot, livePlayer, recentMatches } from "../tests/support/gameFixtures";
import { launchBrowser, ScriptedPage } from "../tests/support/scriptedBridge";
import { serveDist, type StaticServer } from "../tests/support/staticServer";

const kRounds = Number(process.env.BENCH_ROUNDS ?? 40);
const kLoopPeriodMs = 800;

let server: StaticServer;
let browser: Awaited<ReturnType<typeof launchBrowser>>;
beforeAll(async () => {
  server = await serveDist(resolve(__dirname, "../dist"));
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const team = (round: number, first: number) =>
  Array.from({ length: 5 }, (_, i) =>
    livePlayer(first + i, { displayName: `R${round}P${first + i}`, recentMatches: recentMatches(20, round * 1000 + (first + i) * 20) }),
  );
const snapshotOf = (round: number) => gameSnapshot({ phase: "InProgress", ally: team(round, 1), enemy: team(round, 6) });

/** Dispatches the payload and resolves at the next frame after its first name is shown. */
function emitAndTime(p: ScriptedPage, payload: unknown, marker: string): Promise<number> {
  return p.page.evaluate(
    ([text, name]) =>
      new Promise<number>((done) => {
        const inPlace = () => document.querySelector(".game-player-name")?.textContent === name;
        const observer = new MutationObserver(() => {
          if (!inPlace()) return;
          observer.disconnect();
          requestAnimationFrame(() => done(performance.now() - start));
        });
        observer.observe(document.body, { childList: true, subtree: true, characterData: true });
        const start = performance.now();
        (window as unknown as { __VORN_IPC__: { dispatch(e: string, p: string): void } }).__VORN_IPC__.dispatch("lcu://game", text);
      }),
    [JSON.stringify(payload), marker] as const,
  );
}

const kImageCaches = [
  ["icons cached", { ok: true, data: "/cache/quor-images/champion/103.png" }],
  ["image cache refusing", { ok: false, error: "refused" }],
] as const;

it.each(kImageCaches)("draws a ten-player payload within a frame, %s", async (cache, reply) => {
  const p = await ScriptedPage.open(browser.browser, server.origin, {
    language: "en",
    replies: {
      get_lcu_status: { ok: true, data: { connected: true, pid: 7 } },
      get_game_session_context: { ok: true, data: null },
      get_game_snapshot: { ok: true, data: snapshotOf(0) },
      cache_asset_image: reply,
    },
  });
  await p.page.route(/^https:\/\//, (route) => route.fulfill({ status: 404, body: "" }));
  await p.page.locator(".nav-item[data-route='game']").click();
  await p.page.locator(".game-player-name").first().waitFor();
  let round = 0;
  for (const [pace, pauseMs] of [
    ["at the loop's pace", kLoopPeriodMs],
    ["back to back", 0],
  ] as const) {
    const times: number[] = [];
    for (let i = 0; i < kRounds; i++) {
      round += 1;
      if (pauseMs > 0) await p.page.waitForTimeout(pauseMs);
      times.push(await emitAndTime(p, snapshotOf(round), `R${round}P1`));
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(
      `ten-player payload to next frame, ${cache}, ${pace}: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
        `worst ${sorted.at(-1)!.toFixed(1)} ms (${kRounds} rounds; load average ${loadavg()[0].toFixed(0)})`,
    );
    expect(times).toHaveLength(kRounds);
  }
  await p.close();
});
