// Shared set-up of the page tests: one server and one browser per file, pages opened on the
// scripted backend with the mirror's pictures answered locally (the machine has no internet).
import { resolve } from "node:path";
import { afterAll, beforeAll, expect } from "vitest";
import { launchBrowser, ScriptedPage, type Fixture, type PageOptions, type Reply } from "./scriptedBridge";
import { serveDist, type StaticServer } from "./staticServer";

export const ok = (data: unknown = null) => ({ ok: true, data }) as const;
export const fail = (error: string) => ({ ok: false, error }) as const;
export const kDefer: Reply = { defer: true };
export const kConnected = ok({ connected: true, pid: 7, port: 1, platform: "HN1", summonerName: "Ann", error: null });

/**
 * One server of the built page and one browser for a test file, started before its tests; the
 * pages opened through it are closed after them, then the browser and the server.
 */
export function pageServer() {
  const dist = resolve(__dirname, "../../dist");
  let server: StaticServer;
  let browser: Awaited<ReturnType<typeof launchBrowser>>;
  const opened: ScriptedPage[] = [];
  beforeAll(async () => {
    server = await serveDist(dist);
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await Promise.all(opened.map((p) => p.close().catch(() => undefined)));
    await browser?.close();
    await server?.close();
  });
  return {
    async open(fixture: Fixture, opts: PageOptions = {}) {
      const p = await ScriptedPage.open(browser.browser, server.origin, fixture, opts);
      opened.push(p);
      return p;
    },
  };
}

export function pageHarness() {
  const pages = pageServer();
  return {
    /** Opens the interface, collects the console, and clicks the sidebar entry or the selector. */
    async open(fixture: Fixture, opts: PageOptions & { route?: string; click?: string } = {}) {
      const p = await pages.open(
        { language: "en", ...fixture, replies: { get_game_session_context: ok(null), ...fixture.replies } },
        opts,
      );
      p.page.setDefaultTimeout(8000);
      const consoleLines: string[] = [];
      p.page.on("console", (message) => consoleLines.push(message.text()));
      await p.page.route(/^https:\/\//, (route) => route.fulfill({ status: 404, body: "" }));
      await p.page.locator(".app-shell").waitFor();
      // A fake clock stands still from before the page is entered: every timer of the page
      // moves only when the test runs the clock.
      if (opts.fakeClock) await p.page.clock.pauseAt(new Date("2026-03-04T06:00:00Z"));
      const target = opts.click ?? `.nav-item[data-route='${opts.route ?? "start"}']`;
      await p.page.locator(target).click();
      return Object.assign(p, { consoleLines });
    },
  };
}

export async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

/**
 * The texts of the toasts shown now. The toast host mounts a toast from a timer, so under a
 * fake clock pass `clock` to move it by a few milliseconds first.
 */
export async function toasts(p: ScriptedPage, clock = false) {
  if (clock) await p.page.clock.runFor(20);
  return p.page.locator("[data-sonner-toast]").allTextContents();
}

/** Settles the newest deferred call of `cmd` (the bridge's own `settle` takes the oldest). */
export async function settleNewest(p: ScriptedPage, cmd: string, reply: { ok: true; data?: unknown } | { ok: false; error: string }) {
  await p.page.waitForFunction(
    (name) => (window as unknown as { __test: { deferred: { cmd: string }[] } }).__test.deferred.some((d) => d.cmd === name),
    cmd,
  );
  await p.page.evaluate(
    ([name, r]) => {
      const list = (window as unknown as { __test: { deferred: { cmd: string; settle(x: unknown): void }[] } }).__test.deferred;
      const i = list.map((d) => d.cmd).lastIndexOf(name);
      list.splice(i, 1)[0].settle(r);
    },
    [cmd, reply] as const,
  );
}

export const argsOf = async (p: ScriptedPage, cmd: string) => (await p.calls(cmd)).map((c) => c.args);
