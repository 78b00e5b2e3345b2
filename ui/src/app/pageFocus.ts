// Where keyboard focus goes in the main window beyond what the browser does itself.
import { useCallback, useEffect, useRef } from "react";
import { announce } from "../shared/announcer";
import { tabStops } from "../shared/useModalDialog";

/**
 * After a page change asked for by `arrive` (the side navigation's, the version button's), focus
 * goes to the new page's main heading, so a screen reader says where the person is and the next
 * Tab starts in the page. A page drawn without one has its name said by the announcer; a page
 * whose heading comes a moment later (a page still loading) gets the focus on it then, unless
 * focus has moved meanwhile. `main` goes on the element that holds the page.
 */
export function usePageArrival(route: string) {
  const main = useRef<HTMLElement>(null);
  const pending = useRef<string | null>(null);
  const arrive = useCallback((name: string) => {
    pending.current = name;
  }, []);
  useEffect(() => {
    const name = pending.current;
    pending.current = null;
    const pane = main.current;
    if (name === null || !pane) return;
    const focusHeading = (heading: HTMLElement) => {
      if (!heading.hasAttribute("tabindex")) heading.tabIndex = -1;
      heading.focus({ preventScroll: true });
    };
    const heading = pane.querySelector<HTMLElement>("h1");
    if (heading) {
      focusHeading(heading);
      return;
    }
    announce(name);
    const before = document.activeElement;
    const observer = new MutationObserver(() => {
      const late = pane.querySelector<HTMLElement>("h1");
      if (!late) return;
      observer.disconnect();
      if (document.activeElement === before) focusHeading(late);
    });
    observer.observe(pane, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [route]);
  return { arrive, main };
}

/** The nearest ancestor of `el` that scrolls its content up and down, if any. */
function scrollingArea(el: HTMLElement): HTMLElement | null {
  for (let node = el.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

/**
 * Tab from the window's last control goes to its first, Shift+Tab from the first to the last:
 * the page is all the window holds, and focus leaving it lands on the web view's own widget,
 * which says nothing. An open modal dialog keeps Tab inside itself first (it prevents the key).
 * Focus that comes to a control by Tab is scrolled fully into its scrolling area (the browser
 * leaves a field at the bottom edge half cut off).
 */
export function useWindowTabOrder() {
  useEffect(() => {
    const onTab = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      const stops = tabStops(document.body);
      if (stops.length === 0) return;
      const active = document.activeElement;
      const atEdge = event.shiftKey ? active === stops[0] || active === document.body : active === stops.at(-1);
      if (!atEdge) return;
      event.preventDefault();
      (event.shiftKey ? stops.at(-1)! : stops[0]).focus();
    };
    // WebKit leaves a control that shows at least a strip of itself where it is on focus.
    const onFocusIn = (event: FocusEvent) => {
      const el = event.target;
      if (!(el instanceof HTMLElement) || !el.matches(":focus-visible")) return;
      const area = scrollingArea(el);
      if (!area) return;
      const box = el.getBoundingClientRect();
      const view = area.getBoundingClientRect();
      if (box.top < view.top || box.bottom > view.bottom) el.scrollIntoView({ block: "nearest", inline: "nearest" });
    };
    window.addEventListener("keydown", onTab);
    window.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onTab);
      window.removeEventListener("focusin", onFocusIn);
    };
  }, []);
}
