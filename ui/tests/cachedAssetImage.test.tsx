// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

type Settle = { resolve(path: string): void; reject(error: string): void };
const calls: { cmd: string; args: Record<string, unknown> }[] = [];
const pending: Settle[] = [];

// Every call is held until the test settles it, so the order of answers is the test's choice.
(window as unknown as Record<string, unknown>).webkit = {
  messageHandlers: {
    vorn: {
      postMessage(text: string) {
        const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
        calls.push({ cmd, args });
        return new Promise<string>((done) =>
          pending.push({
            resolve: (path) => done(JSON.stringify({ id, ok: true, data: path })),
            reject: (error) => done(JSON.stringify({ id, ok: false, error })),
          }),
        );
      },
    },
  },
};

const { CachedAssetImage, GameAssetIcon } = await import("../src/shared/CachedAssetImage");
const kBlank = "data:image/gif;base64,R0lGODlhAQABAAD/ACwAAAAAAQABAAACADs=";
const kRemote = "https://raw.communitydragon.org/latest/x/103.png";

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  calls.length = 0;
  pending.length = 0;
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const images = () => [...host.querySelectorAll("img")].map((img) => ({ src: img.getAttribute("src"), cls: img.getAttribute("class") }));
const flush = () => act(async () => {});

describe("CachedAssetImage", () => {
  it("with no id or no address shows the blank failed image and asks nothing", async () => {
    act(() =>
      root.render(
        <>
          <CachedAssetImage assetKind="champion" assetId={0} remoteUrl={kRemote} className="icon" />
          <CachedAssetImage assetKind="item" assetId={3031} remoteUrl="" />
        </>,
      ),
    );
    await flush();
    expect(images()).toEqual([
      { src: kBlank, cls: "icon cached-asset-image-failed" },
      { src: kBlank, cls: "cached-asset-image-failed" },
    ]);
    expect(calls).toEqual([]);
  });

  it("shares one request between elements of the same kind and id", async () => {
    act(() =>
      root.render(
        <>
          <CachedAssetImage assetKind="champion" assetId={103} remoteUrl={kRemote} className="a" />
          <CachedAssetImage assetKind="champion" assetId={103} remoteUrl="https://raw.communitydragon.org/other.png" />
        </>,
      ),
    );
    expect(images().map((i) => i.cls)).toEqual(["a cached-asset-image-loading", "cached-asset-image-loading"]);
    expect(calls).toEqual([{ cmd: "cache_asset_image", args: { kind: "champion", assetId: 103, remoteUrl: kRemote } }]);
    await act(async () => pending[0].resolve("/c/quor-images/champion/103.png"));
    const local = "asset://localhost/%2Fc%2Fquor-images%2Fchampion%2F103.png";
    expect(images()).toEqual([
      { src: local, cls: "a" },
      { src: local, cls: "" },
    ]);
  });

  it("an element made after its address is known shows it from its first render and asks nothing", async () => {
    act(() => root.render(<CachedAssetImage assetKind="champion" assetId={266} remoteUrl={kRemote} />));
    await act(async () => pending[0].resolve("/c/quor-images/champion/266.png"));
    const local = "asset://localhost/%2Fc%2Fquor-images%2Fchampion%2F266.png";
    const srcs: (string | null)[] = [];
    const observer = new MutationObserver(() => srcs.push(host.querySelector("img")?.getAttribute("src") ?? null));
    observer.observe(host, { subtree: true, childList: true, attributes: true });
    act(() => root.render(<CachedAssetImage key="later" assetKind="champion" assetId={266} remoteUrl={kRemote} className="b" />));
    expect(images()).toEqual([{ src: local, cls: "b" }]);
    await flush();
    observer.disconnect();
    expect(srcs.every((src) => src === local)).toBe(true);
    expect(calls).toHaveLength(1);
  });

  it("falls back to the remote address, then to the blank failed image, and asks again next time", async () => {
    act(() => root.render(<CachedAssetImage assetKind="item" assetId={4001} remoteUrl="https://elsewhere.example/4001.png" />));
    await act(async () => pending[0].reject("asset host not allowed"));
    expect(images()).toEqual([{ src: "https://elsewhere.example/4001.png", cls: "" }]);
    act(() => host.querySelector("img")!.dispatchEvent(new Event("error")));
    expect(images()).toEqual([{ src: kBlank, cls: "cached-asset-image-failed" }]);

    act(() => root.render(<CachedAssetImage key="again" assetKind="item" assetId={4001} remoteUrl="https://elsewhere.example/4001.png" />));
    expect(calls).toHaveLength(2);
  });

  it("switches from a local address that fails to load to the remote one", async () => {
    act(() => root.render(<CachedAssetImage assetKind="spell" assetId={4} remoteUrl={kRemote} />));
    await act(async () => pending[0].resolve("/c/quor-images/spell/4.png"));
    act(() => host.querySelector("img")!.dispatchEvent(new Event("error")));
    expect(images()).toEqual([{ src: kRemote, cls: "" }]);
  });

  it("drops an answer that arrives after the properties changed", async () => {
    act(() => root.render(<CachedAssetImage assetKind="perk" assetId={8005} remoteUrl={kRemote} />));
    act(() => root.render(<CachedAssetImage assetKind="perk" assetId={8010} remoteUrl={kRemote} />));
    await act(async () => pending[1].resolve("/c/quor-images/perk/8010.png"));
    await act(async () => pending[0].resolve("/c/quor-images/perk/8005.png"));
    expect(images()).toEqual([{ src: "asset://localhost/%2Fc%2Fquor-images%2Fperk%2F8010.png", cls: "" }]);
  });
});

describe("GameAssetIcon", () => {
  it("is a sized image named by its entry; without an icon a box that still says the name; an empty slot is hidden", async () => {
    act(() =>
      root.render(
        <>
          <GameAssetIcon entry={{ id: 1, name: "Flash", iconUrl: null }} size={20} />
          <GameAssetIcon entry={undefined} size={20} />
          <GameAssetIcon entry={{ id: 3031, name: "Infinity Edge", iconUrl: kRemote }} kind="item" />
        </>,
      ),
    );
    const [named, empty] = [...host.querySelectorAll<HTMLElement>(".game-asset-placeholder")];
    expect([named.getAttribute("role"), named.getAttribute("aria-label"), named.getAttribute("aria-hidden")]).toEqual(["img", "Flash", null]);
    expect([named.style.width, named.style.height]).toEqual(["20px", "20px"]);
    expect([empty.getAttribute("role"), empty.getAttribute("aria-label"), empty.getAttribute("aria-hidden")]).toEqual([null, null, "true"]);
    const img = host.querySelector("img")!;
    expect([img.getAttribute("width"), img.getAttribute("height"), img.getAttribute("alt"), img.getAttribute("title")]).toEqual([
      "24",
      "24",
      "Infinity Edge",
      "Infinity Edge",
    ]);
    expect(calls).toEqual([{ cmd: "cache_asset_image", args: { kind: "item", assetId: 3031, remoteUrl: kRemote } }]);
  });
});
