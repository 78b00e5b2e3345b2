// The page side of the bridge against a stand-in for the shell's message handler.
import { beforeAll, describe, expect, it } from "vitest";

type Handler = (message: string) => Promise<unknown>;
let handler: Handler = async () => "";
const posted: unknown[] = [];
const fakeWindow: Record<string, unknown> = {
  webkit: { messageHandlers: { vorn: { postMessage: (m: string) => (posted.push(JSON.parse(m)), handler(m)) } } },
};

let bridge: typeof import("../src/bridge");
beforeAll(async () => {
  (globalThis as Record<string, unknown>).window = fakeWindow;
  bridge = await import("../src/bridge");
});

interface Case {
  name: string;
  reply: (id: number) => unknown;
  want: { data?: unknown; error?: string };
}

describe("invoke", () => {
  const cases: Case[] = [
    { name: "ok with data keeps key order", reply: (id) => `{"id":${id},"ok":true,"data":{"name":"沃恩助手","version":"0.1.0"}}`, want: { data: { name: "沃恩助手", version: "0.1.0" } } },
    { name: "ok with null", reply: (id) => `{"id":${id},"ok":true,"data":null}`, want: { data: null } },
    { name: "ok without data is null", reply: (id) => `{"id":${id},"ok":true}`, want: { data: null } },
    { name: "error text passed on unchanged", reply: (id) => JSON.stringify({ id, ok: false, error: "[disconnected] LCU is not connected" }), want: { error: "[disconnected] LCU is not connected" } },
    { name: "reply that is not JSON", reply: () => "<html>", want: { error: "invalid reply to get_app_info" } },
    { name: "reply that is JSON but no record", reply: () => "42", want: { error: "invalid reply to get_app_info" } },
    { name: "handler rejecting", reply: () => Promise.reject(new Error("handler gone")), want: { error: "handler gone" } },
  ];
  it.each(cases)("$name", async ({ reply, want }) => {
    handler = async (m) => reply((JSON.parse(m) as { id: number }).id);
    const result = bridge.invoke("get_app_info").then(
      (data) => ({ data }),
      (error: unknown) => ({ error }),
    );
    expect(await result).toEqual(want);
  });

  it("sends {id, cmd, args} with fresh ids and drops absent keys", async () => {
    handler = async (m) => `{"id":${(JSON.parse(m) as { id: number }).id},"ok":true,"data":null}`;
    posted.length = 0;
    await bridge.invoke("get_mode_loadout", { mode: "aram", championId: 103, championKey: "Ahri", position: undefined });
    await bridge.invoke("get_lcu_status");
    const [first, second] = posted as { id: number; cmd: string; args: unknown }[];
    expect(first).toEqual({ id: first.id, cmd: "get_mode_loadout", args: { mode: "aram", championId: 103, championKey: "Ahri" } });
    expect(second).toEqual({ id: first.id + 1, cmd: "get_lcu_status", args: {} });
  });
});

describe("events", () => {
  const dispatch = (event: string, text: string) =>
    (fakeWindow.__VORN_IPC__ as { dispatch(e: string, p: string): void }).dispatch(event, text);

  it("hands each listener the parsed payload until it unlistens", () => {
    const got: unknown[] = [];
    const off = bridge.listen("lcu://status", (p) => got.push(p));
    dispatch("lcu://status", '{"connected":true}');
    dispatch("other://event", '"x"');
    off();
    dispatch("lcu://status", '{"connected":false}');
    expect(got).toEqual([{ connected: true }]);
  });

  it("drops a payload that is not JSON and survives a listener that throws", () => {
    const got: unknown[] = [];
    const offs = [
      bridge.listen("quor://navigate", () => {
        throw new Error("listener bug");
      }),
      bridge.listen("quor://navigate", (p) => got.push(p)),
    ];
    dispatch("quor://navigate", "not json");
    dispatch("quor://navigate", '"settings"');
    offs.forEach((off) => off());
    expect(got).toEqual(["settings"]);
  });

  it("lets a listener end another subscription during dispatch without skipping the rest", () => {
    const got: string[] = [];
    let offB = () => {};
    const offA = bridge.listen("e", () => {
      got.push("a");
      offB();
    });
    offB = bridge.listen("e", () => got.push("b"));
    const offC = bridge.listen("e", () => got.push("c"));
    dispatch("e", "1");
    dispatch("e", "2");
    offA();
    offC();
    expect(got).toEqual(["a", "b", "c", "a", "c"]);
  });

  it("hands a changes-only listener a payload only when its text differs from the last one", () => {
    const all: unknown[] = [];
    const changes: unknown[] = [];
    const offAll = bridge.listen("lcu://status", (p) => all.push(p));
    const offChanges = bridge.listen("lcu://status", (p) => changes.push(p), { changesOnly: true });
    for (const text of ['{"pid":1}', '{"pid":1}', '{"pid":2}', "not json", '{"pid":2}', '{"pid":1}']) {
      dispatch("lcu://status", text);
    }
    offAll();
    offChanges();
    expect(all).toEqual([{ pid: 1 }, { pid: 1 }, { pid: 2 }, { pid: 2 }, { pid: 1 }]);
    expect(changes).toEqual([{ pid: 1 }, { pid: 2 }, { pid: 1 }]);
  });

  it("hands a latest listener the payload that came before it subscribed, once and only while it lasts", async () => {
    dispatch("mayhem://overlay-data", '{"championId":1}');
    dispatch("mayhem://overlay-data", '{"championId":2}');
    const latest: unknown[] = [];
    const plain: unknown[] = [];
    const ended: unknown[] = [];
    const offLatest = bridge.listen("mayhem://overlay-data", (p) => latest.push(p), { latest: true, changesOnly: true });
    const offPlain = bridge.listen("mayhem://overlay-data", (p) => plain.push(p));
    const offEnded = bridge.listen("mayhem://overlay-data", (p) => ended.push(p), { latest: true });
    offEnded();
    await Promise.resolve();
    // The same state again is no change for it.
    dispatch("mayhem://overlay-data", '{"championId":2}');
    expect(latest).toEqual([{ championId: 2 }]);
    expect(plain).toEqual([{ championId: 2 }]);
    expect(ended).toEqual([]);

    // A payload that arrives between the subscription and the hand-over outdates the kept one.
    const fresh: unknown[] = [];
    const offFresh = bridge.listen("mayhem://overlay-data", (p) => fresh.push(p), { latest: true });
    dispatch("mayhem://overlay-data", '{"championId":3}');
    await Promise.resolve();
    expect(fresh).toEqual([{ championId: 3 }]);
    for (const off of [offLatest, offPlain, offFresh]) off();
  });
});

describe("events handed to a subscription", () => {
  const dispatch = (event: string, text: string) =>
    (fakeWindow.__VORN_IPC__ as { dispatch(e: string, p: string): void }).dispatch(event, text);

  it("marks the payload replayed at subscribe, and only that one", async () => {
    dispatch("lcu://game", '{"phase":"InProgress"}');
    const got: [unknown, boolean][] = [];
    const off = bridge.listen("lcu://game", (p, meta) => got.push([p, meta.replayed]), { latest: true, changesOnly: true });
    await Promise.resolve();
    dispatch("lcu://game", '{"phase":"Lobby"}');
    off();
    expect(got).toEqual([
      [{ phase: "InProgress" }, true],
      [{ phase: "Lobby" }, false],
    ]);
  });

  it("hands a changes-only subscription the next payload again once told to forget the last", () => {
    const got: unknown[] = [];
    const off = bridge.listen("lcu://game", (p) => got.push(p), { changesOnly: true });
    dispatch("lcu://game", '{"phase":"A"}');
    dispatch("lcu://game", '{"phase":"A"}');
    off.forgetLast();
    dispatch("lcu://game", '{"phase":"A"}');
    dispatch("lcu://game", '{"phase":"A"}');
    off();
    expect(got).toEqual([{ phase: "A" }, { phase: "A" }]);
  });
});

describe("window label and asset address", () => {
  const labels = [
    { name: "absent", input: undefined, want: "main" },
    { name: "overlay", input: "mayhem-overlay", want: "mayhem-overlay" },
    { name: "not a text", input: 7, want: "main" },
  ];
  it.each(labels)("label $name", ({ input, want }) => {
    fakeWindow.__VORN_WINDOW_LABEL__ = input;
    expect(bridge.currentWindowLabel()).toBe(want);
  });

  const paths = [
    { name: "plain path", input: "/home/u/.cache/local.quor.app/quor-images/champion/103.png", want: "asset://localhost/%2Fhome%2Fu%2F.cache%2Flocal.quor.app%2Fquor-images%2Fchampion%2F103.png" },
    { name: "spaces and non-ASCII", input: "/home/玩 家/a#b?.png", want: "asset://localhost/%2Fhome%2F%E7%8E%A9%20%E5%AE%B6%2Fa%23b%3F.png" },
  ];
  it.each(paths)("asset address of a $name", ({ input, want }) => {
    expect(bridge.convertFileSrc(input)).toBe(want);
  });
});
