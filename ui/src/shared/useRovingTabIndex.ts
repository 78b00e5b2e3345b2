// A long list as one Tab stop: of the items in the container only one is in the Tab order (the
// one last focused, else the pressed one, else the first), and the arrow keys, Home and End move
// focus between them. What comes after the list is a Tab away, not a Tab per item.
import { useEffect, type RefObject } from "react";

const kSteps: Record<string, (index: number, count: number) => number> = {
  ArrowDown: (i, n) => Math.min(n - 1, i + 1),
  ArrowRight: (i, n) => Math.min(n - 1, i + 1),
  ArrowUp: (i) => Math.max(0, i - 1),
  ArrowLeft: (i) => Math.max(0, i - 1),
  Home: () => 0,
  End: (_, n) => n - 1,
};

/**
 * Keeps the items matching `itemSelector` inside `container` as one Tab stop, also the items
 * rendered later (a filter, a "show more"). The items' own `tabindex` is this hook's.
 */
export function useRovingTabIndex(container: RefObject<HTMLElement | null>, itemSelector: string): void {
  useEffect(() => {
    const root = container.current;
    if (!root) return;
    let current: HTMLElement | null = null;
    const items = () => Array.from(root.querySelectorAll<HTMLElement>(itemSelector));
    const apply = () => {
      const all = items();
      if (!current || !all.includes(current)) current = all.find((el) => el.getAttribute("aria-pressed") === "true") ?? all[0] ?? null;
      for (const el of all) {
        const want = el === current ? "0" : "-1";
        if (el.getAttribute("tabindex") !== want) el.setAttribute("tabindex", want);
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      const item = event.target instanceof Element ? event.target.closest<HTMLElement>(itemSelector) : null;
      if (!item || !root.contains(item) || item === current) return;
      current = item;
      apply();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const step = kSteps[event.key];
      if (!step || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (!(event.target instanceof HTMLElement) || !event.target.matches(itemSelector)) return;
      const all = items();
      const at = all.indexOf(event.target);
      if (at < 0) return;
      event.preventDefault();
      all[step(at, all.length)].focus();
    };
    apply();
    const observer = new MutationObserver(apply);
    observer.observe(root, { childList: true, subtree: true });
    root.addEventListener("focusin", onFocusIn);
    root.addEventListener("keydown", onKeyDown);
    return () => {
      observer.disconnect();
      root.removeEventListener("focusin", onFocusIn);
      root.removeEventListener("keydown", onKeyDown);
    };
  }, [container, itemSelector]);
}
