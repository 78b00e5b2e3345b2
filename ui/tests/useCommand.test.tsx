// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCommand, type UseCommand } from "../src/services/useCommand";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

// Loads the test settles by hand, in the order it chooses.
interface Pending {
  arg: string;
  resolve(value: string): void;
  reject(error: unknown): void;
}
let pending: Pending[] = [];
const load = (arg: string) =>
  new Promise<string>((resolve, reject) => {
    pending.push({ arg, resolve, reject });
  });

let host: HTMLDivElement;
let root: Root;
let hook: UseCommand<string>;
let renders = 0;

// Hands every render's hook result to the test.
function Probe({ arg, auto = true, seen = observe }: { arg: string; auto?: boolean; seen?: (h: UseCommand<string>) => void }) {
  seen(useCommand(() => load(arg), [arg], { auto }));
  return null;
}
function observe(h: UseCommand<string>) {
  renders += 1;
  hook = h;
}

beforeEach(() => {
  pending = [];
  renders = 0;
  host = document.createElement("div");
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
});

const settle = (i: number, value: string) => act(async () => pending[i].resolve(value));
const fail = (i: number, error: unknown) => act(async () => pending[i].reject(error));
const state = () => ({ data: hook.data, error: hook.error, loading: hook.loading });

describe("useCommand", () => {
  it("loads on mount, and a new function on every render neither reloads nor loops", async () => {
    act(() => root.render(<Probe arg="a" />));
    expect(state()).toEqual({ data: undefined, error: undefined, loading: true });
    act(() => root.render(<Probe arg="a" />));
    act(() => root.render(<Probe arg="a" />));
    expect(pending.map((p) => p.arg)).toEqual(["a"]);
    await settle(0, "A");
    expect(state()).toEqual({ data: "A", error: undefined, loading: false });
  });

  it("applies only the newest load's answer, whatever order the answers come in", async () => {
    act(() => root.render(<Probe arg="a" />));
    act(() => root.render(<Probe arg="b" />));
    // The automatic load of the new deps already uses the new render's function.
    expect(pending.map((p) => p.arg)).toEqual(["a", "b"]);
    await settle(1, "B");
    expect(state()).toEqual({ data: "B", error: undefined, loading: false });
    await settle(0, "A");
    expect(hook.data).toBe("B");

    act(() => void hook.reload());
    act(() => void hook.reload());
    await fail(3, "late failure wins nothing");
    await fail(2, "dropped");
    expect(state()).toEqual({ data: "B", error: "late failure wins nothing", loading: false });
  });

  it("keeps the data on a failure and clears the error with the next answer", async () => {
    act(() => root.render(<Probe arg="a" />));
    await settle(0, "A");
    act(() => void hook.reload());
    expect(hook.loading).toBe(true);
    await fail(1, "[disconnected] LCU is not connected");
    expect(state()).toEqual({ data: "A", error: "[disconnected] LCU is not connected", loading: false });
    act(() => void hook.reload());
    await settle(2, "A2");
    expect(state()).toEqual({ data: "A2", error: undefined, loading: false });
  });

  it("set replaces the data and drops the load on its way", async () => {
    act(() => root.render(<Probe arg="a" />));
    act(() => hook.set("mine"));
    expect(state()).toEqual({ data: "mine", error: undefined, loading: false });
    await settle(0, "A");
    expect(hook.data).toBe("mine");
  });

  it("drops an answer that arrives after unmount", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    act(() => root.render(<Probe arg="a" />));
    const before = renders;
    act(() => root.unmount());
    await settle(0, "A");
    expect(renders).toBe(before);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
    root = createRoot(host);
  });

  it("hands onData and onError each applied outcome, never a dropped one or one after unmount", async () => {
    const applied: string[] = [];
    function Tapped({ arg }: { arg: string }) {
      observe(
        useCommand(() => load(arg), [arg], {
          onData: (data) => applied.push(`${arg}:${data}`),
          onError: (error) => applied.push(`${arg}:failed ${String(error)}`),
        }),
      );
      return null;
    }
    act(() => root.render(<Tapped arg="a" />));
    act(() => root.render(<Tapped arg="b" />));
    await settle(0, "A");
    await settle(1, "B");
    // The callback of the latest render is called.
    act(() => root.render(<Tapped arg="c" />));
    await settle(2, "C");
    act(() => void hook.reload());
    act(() => void hook.reload());
    await fail(3, "overtaken");
    await fail(4, "refused");
    act(() => void hook.reload());
    act(() => root.unmount());
    await fail(5, "late");
    root = createRoot(host);
    expect(applied).toEqual(["b:B", "c:C", "c:failed refused"]);
  });

  it("with auto off loads only on reload", async () => {
    act(() => root.render(<Probe arg="a" auto={false} />));
    expect(state()).toEqual({ data: undefined, error: undefined, loading: false });
    expect(pending).toEqual([]);
    act(() => void hook.reload());
    expect(hook.loading).toBe(true);
    await settle(0, "A");
    expect(state()).toEqual({ data: "A", error: undefined, loading: false });
  });
});

describe("useCommand with retryMs", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function Retried({ arg, retryMs = [100, 300] }: { arg: string; retryMs?: readonly number[] }) {
    observe(useCommand(() => load(arg), [arg], { retryMs }));
    return null;
  }
  const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
  const setVisibility = (state: DocumentVisibilityState) =>
    act(async () => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
      document.dispatchEvent(new Event("visibilitychange"));
    });

  it("asks again after each delay, the last one repeated, without showing a load, until an answer comes", async () => {
    act(() => root.render(<Retried arg="a" />));
    await fail(0, "unreachable");
    await advance(99);
    expect(pending).toHaveLength(1);
    await advance(1);
    expect(pending).toHaveLength(2);
    // The page stays as the failure left it while the retry is on its way.
    expect(state()).toEqual({ data: undefined, error: "unreachable", loading: false });
    await fail(1, "still unreachable");
    await advance(299);
    expect(pending).toHaveLength(2);
    await advance(1);
    await fail(2, "still unreachable");
    await advance(300);
    expect(pending).toHaveLength(4);
    await settle(3, "A");
    expect(state()).toEqual({ data: "A", error: undefined, loading: false });
    await advance(10_000);
    expect(pending).toHaveLength(4);
  });

  it("asks at once when the page is shown again, and not while it is hidden", async () => {
    act(() => root.render(<Retried arg="a" retryMs={[60_000]} />));
    await fail(0, "unreachable");
    await setVisibility("hidden");
    expect(pending).toHaveLength(1);
    await setVisibility("visible");
    expect(pending).toHaveLength(2);
    await settle(1, "A");
    await setVisibility("hidden");
    await setVisibility("visible");
    expect(pending).toHaveLength(2);
    expect(hook.data).toBe("A");
  });

  it("does not ask again when a later load fails after an answer, nor after unmount", async () => {
    act(() => root.render(<Retried arg="a" />));
    await settle(0, "A");
    act(() => void hook.reload());
    await fail(1, "refused");
    await advance(1000);
    expect(pending).toHaveLength(2);
    expect(state()).toEqual({ data: "A", error: "refused", loading: false });

    act(() => root.unmount());
    root = createRoot(host);
    act(() => root.render(<Retried arg="b" />));
    await fail(2, "unreachable");
    act(() => root.unmount());
    await advance(1000);
    expect(pending).toHaveLength(3);
    root = createRoot(host);
  });
});
