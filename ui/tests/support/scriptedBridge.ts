// A scripted backend behind the page's bridge: fixture replies per command (or a queue of
// replies consumed in order), a log of every call, deferred replies the test settles later,
// and events pushed through window.__VORN_IPC__.dispatch as the shell does. Unless a test
// scripts a command itself, it answers with the reply the real handler gave over a fresh data
// folder (tests/contract/replies, written by the C++ tests).
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

export type Reply = { ok: true; data?: unknown } | { ok: false; error: string } | { defer: true };

export interface Fixture {
  replies?: Record<string, Reply>;
  queues?: Record<string, Reply[]>;
  language?: string | null;
  label?: string;
}

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

export const kChromium = "/usr/bin/chromium";

const kReplyDir = resolve(__dirname, "../contract/replies");

/** The reply of one fixture file: COMMAND.json, or COMMAND.VARIANT.json for a further answer. */
export function fixtureReply(file: string): Reply {
  const fixture = JSON.parse(readFileSync(join(kReplyDir, file), "utf8")) as { reply: Reply };
  return fixture.reply;
}

/** Every command's default fixture reply (COMMAND.json), by command. */
export function fixtureReplies(): Record<string, Reply> {
  const out: Record<string, Reply> = {};
  for (const file of readdirSync(kReplyDir).sort()) {
    const match = /^([a-z_]+)\.json$/.exec(file);
    if (match) out[match[1]] = fixtureReply(file);
  }
  return out;
}

export async function launchBrowser(): Promise<{ browser: Browser; close(): Promise<void> }> {
  if (!existsSync(kChromium)) throw new Error(`${kChromium} is missing (Debian package chromium)`);
  const profile = mkdtempSync(join(tmpdir(), "vorn-ui-chromium-"));
  const browser = await chromium.launch({
    executablePath: kChromium,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      `--disk-cache-dir=${profile}`,
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

function installBridge(fixture: Required<Pick<Fixture, "replies" | "queues">> & Fixture) {
  const w = window as unknown as Record<string, unknown>;
  const state = {
    calls: [] as { cmd: string; args: unknown }[],
    deferred: [] as { cmd: string; settle: (reply: unknown) => void }[],
    violations: [] as string[],
    queues: fixture.queues,
  };
  w.__test = state;
  if (fixture.label) w.__VORN_WINDOW_LABEL__ = fixture.label;
  // Seeded on the first load only, so that a reload shows what the page itself stored.
  if (!sessionStorage.getItem("vorn-test-seeded")) {
    sessionStorage.setItem("vorn-test-seeded", "1");
    if (fixture.language === null) localStorage.removeItem("quor-language");
    else if (fixture.language !== undefined) localStorage.setItem("quor-language", fixture.language);
  }
  document.addEventListener("securitypolicyviolation", (e) => state.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  const queues = fixture.queues;
  w.webkit = {
    messageHandlers: {
      vorn: {
        postMessage(text: string): Promise<string> {
          const msg = JSON.parse(text) as { id: number; cmd: string; args: unknown };
          state.calls.push({ cmd: msg.cmd, args: msg.args });
          const answer = (r: { ok: boolean; data?: unknown; error?: string }) =>
            r.ok
              ? `{"id":${msg.id},"ok":true,"data":${JSON.stringify(r.data ?? null)}}`
              : JSON.stringify({ id: msg.id, ok: false, error: r.error });
          const queued = queues[msg.cmd];
          const reply = (queued && queued.length ? queued.shift() : fixture.replies[msg.cmd]) as
            | { ok: boolean; data?: unknown; error?: string; defer?: boolean }
            | undefined;
          if (!reply) return Promise.resolve(answer({ ok: false, error: `Unknown command ${msg.cmd}` }));
          if (reply.defer) {
            return new Promise((resolve) =>
              state.deferred.push({ cmd: msg.cmd, settle: (r) => resolve(answer(r as { ok: boolean })) }),
            );
          }
          return Promise.resolve(answer(reply as { ok: boolean }));
        },
      },
    },
  };
}

export interface PageOptions {
  locale?: string;
  path?: string;
  fakeClock?: boolean;
  /** The browser's time zone (IANA name); the machine's when absent. */
  timezoneId?: string;
}

export class ScriptedPage {
  constructor(
    readonly context: BrowserContext,
    readonly page: Page,
  ) {}

  static async open(browser: Browser, origin: string, fixture: Fixture, opts: PageOptions = {}) {
    const context = await browser.newContext({
      locale: opts.locale ?? "en-US",
      viewport: { width: 1280, height: 820 },
      ...(opts.timezoneId ? { timezoneId: opts.timezoneId } : {}),
    });
    // A fake clock moves only when the test says so (timers, Date).
    if (opts.fakeClock) await context.clock.install({ time: new Date("2026-03-04T05:06:07Z") });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (err) => errors.push(String(err)));
    await page.addInitScript(installBridge, {
      queues: {},
      ...fixture,
      replies: { ...fixtureReplies(), ...fixture.replies },
    });
    await page.goto(origin + (opts.path ?? "/"));
    const scripted = new ScriptedPage(context, page);
    scripted.pageErrors = errors;
    return scripted;
  }

  pageErrors: string[] = [];

  calls(cmd?: string): Promise<Call[]> {
    return this.page.evaluate(
      (name) => ((window as unknown as { __test: { calls: Call[] } }).__test.calls).filter((c) => !name || c.cmd === name),
      cmd,
    );
  }

  /**
   * Forgets the calls so far and their deferred answers (those of a page the test has left),
   * and queues these replies from now on.
   */
  startOver(queues: Record<string, Reply[]> = {}): Promise<void> {
    return this.page.evaluate((next) => {
      const state = (window as unknown as { __test: { calls: Call[]; deferred: unknown[]; queues: Record<string, unknown[]> } })
        .__test;
      state.calls.length = 0;
      state.deferred.length = 0;
      for (const key of Object.keys(state.queues)) delete state.queues[key];
      Object.assign(state.queues, next);
    }, queues);
  }

  violations(): Promise<string[]> {
    return this.page.evaluate(() => (window as unknown as { __test: { violations: string[] } }).__test.violations);
  }

  /** Waits for a deferred call of `cmd` and settles the oldest one with `reply`. */
  async settle(cmd: string, reply: { ok: true; data?: unknown } | { ok: false; error: string }) {
    await this.page.waitForFunction(
      (name) => (window as unknown as { __test: { deferred: { cmd: string }[] } }).__test.deferred.some((d) => d.cmd === name),
      cmd,
    );
    await this.page.evaluate(
      ([name, r]) => {
        const list = (window as unknown as { __test: { deferred: { cmd: string; settle(x: unknown): void }[] } }).__test
          .deferred;
        const i = list.findIndex((d) => d.cmd === name);
        list.splice(i, 1)[0].settle(r);
      },
      [cmd, reply] as const,
    );
  }

  /** Delivers an event the way the shell does: both arguments as values, the payload as JSON text. */
  emit(event: string, payload: unknown) {
    return this.page.evaluate(
      ([name, text]) =>
        (window as unknown as { __VORN_IPC__: { dispatch(e: string, p: string): void } }).__VORN_IPC__.dispatch(name, text),
      [event, JSON.stringify(payload)] as const,
    );
  }

  close() {
    return this.context.close();
  }
}
