// @vitest-environment happy-dom
// The shared dialog rule on a small page: what it makes inert and frees again, and which of two
// open dialogs answers Escape. Focus and Tab are checked in a real browser (dialogKeyboard).
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useModalDialog } from "../src/shared/useModalDialog";

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

function Dialog({ name, onClose, children }: { name: string; onClose: () => void; children?: ReactNode }) {
  const ref = useModalDialog<HTMLDivElement>(onClose);
  return (
    <div className="backdrop">
      <div ref={ref} role="dialog" aria-label={name}>
        <button type="button">{name}</button>
        {children}
      </div>
    </div>
  );
}

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  document.body.innerHTML = "<nav id='side'></nav><aside id='hidden' inert></aside><section aria-live='polite' id='toasts'></section>";
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
});

const inertIds = () => [...document.querySelectorAll("[inert]")].map((el) => el.id || el.className);
const escape = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));

function Page({ open, extra, onClose }: { open: boolean; extra: boolean; onClose: () => void }) {
  return (
    <main>
      <div className="list" />
      {extra && <div className="late" />}
      {open && <Dialog name="one" onClose={onClose} />}
    </main>
  );
}

describe("useModalDialog", () => {
  it("makes the rest inert, also what comes while it is open, and frees only what it made inert", async () => {
    const onClose = vi.fn();
    act(() => root.render(<Page open extra={false} onClose={onClose} />));
    expect(inertIds()).toEqual(["side", "hidden", "list"]);
    act(() => root.render(<Page open extra onClose={onClose} />));
    // The observer reports after the change, in a microtask.
    await act(async () => {});
    expect(inertIds()).toEqual(["side", "hidden", "list", "late"]);
    act(() => root.render(<Page open={false} extra onClose={onClose} />));
    expect(inertIds()).toEqual(["hidden"]);
  });

  it("lets only the newest of two open dialogs answer Escape", () => {
    const closeOuter = vi.fn();
    const closeInner = vi.fn();
    // The inner one opens from the outer one, later.
    act(() => root.render(<Dialog name="outer" onClose={closeOuter} />));
    act(() =>
      root.render(
        <Dialog name="outer" onClose={closeOuter}>
          <Dialog name="inner" onClose={closeInner} />
        </Dialog>,
      ),
    );
    escape();
    expect([closeOuter.mock.calls.length, closeInner.mock.calls.length]).toEqual([0, 1]);
    act(() => root.render(<Dialog name="outer" onClose={closeOuter} />));
    escape();
    expect([closeOuter.mock.calls.length, closeInner.mock.calls.length]).toEqual([1, 1]);
  });
});
