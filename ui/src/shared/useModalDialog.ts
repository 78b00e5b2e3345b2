// The one focus rule of every modal dialog. While a dialog is open everything outside it is
// `inert` (no focus, no pointer, nothing read out) except live regions, so the toasts are still
// announced; Tab and Shift+Tab wrap around inside it; Escape calls its own close path. When it
// opens, focus goes to `initialFocus`, else its first control, else the dialog itself; when it
// closes, focus goes back to the element that had it before, unless focus has since moved to
// something else still in the page. Only the newest open dialog answers keys.
//
// Not the native <dialog> with showModal(): the top layer escapes the transform of the viewport
// scale, so such a dialog would not grow with the rest of the interface.
import { useEffectEvent, useLayoutEffect, useRef, type RefObject } from "react";

const kFocusable =
  "a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]:not([contenteditable='false'])";

/** The open dialogs, oldest first. */
const openDialogs: HTMLElement[] = [];

/** The elements Tab stops at inside `root`, in document order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(kFocusable)).filter(
    (el) => el.tabIndex >= 0 && !el.matches(":disabled") && !el.closest("[inert]") && el.getClientRects().length > 0,
  );
}

function makeInert(el: Element, made: Element[]) {
  if (el.hasAttribute("inert") || el.matches("[aria-live], script, style, template")) return;
  el.setAttribute("inert", "");
  made.push(el);
}

/**
 * Makes every sibling of the dialog and of each of its ancestors up to <body> inert, also those
 * rendered while the dialog is open; the returned function undoes exactly what it did.
 */
function inertOutside(dialog: HTMLElement): () => void {
  const made: Element[] = [];
  const path: Element[] = [];
  for (let node: Element = dialog; node !== document.body && node.parentElement; node = node.parentElement) {
    path.push(node);
    for (const sibling of node.parentElement.children) if (sibling !== node) makeInert(sibling, made);
  }
  const observer = new MutationObserver((records) => {
    for (const record of records)
      for (const added of record.addedNodes) if (added instanceof Element && !path.includes(added)) makeInert(added, made);
  });
  for (const node of path) if (node.parentElement) observer.observe(node.parentElement, { childList: true });
  return () => {
    observer.disconnect();
    for (const el of made) el.removeAttribute("inert");
  };
}

/**
 * Holds focus in the dialog whose element gets the returned ref (the element with
 * role="dialog") for as long as the calling component is mounted.
 */
export function useModalDialog<T extends HTMLElement>(
  onClose: () => void,
  initialFocus?: RefObject<HTMLElement | null>,
): RefObject<T | null> {
  const ref = useRef<T>(null);
  // An effect event: the listeners stay for the dialog's life and close with the latest onClose.
  const close = useEffectEvent(() => onClose());
  const firstFocus = useEffectEvent(() => initialFocus?.current ?? null);

  // A layout effect: the rest is inert and focus is inside before the dialog is first painted.
  useLayoutEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const opener = document.activeElement;
    openDialogs.push(dialog);
    const undoInert = inertOutside(dialog);

    const start = firstFocus() ?? tabStops(dialog)[0];
    if (start) start.focus();
    else {
      if (!dialog.hasAttribute("tabindex")) dialog.setAttribute("tabindex", "-1");
      dialog.focus();
    }

    // Only the newest dialog answers, and never to an input method's own keys (Escape ends a
    // composition there).
    const newest = () => openDialogs.at(-1) === dialog;
    const answers = (event: KeyboardEvent) => newest() && !event.isComposing;
    const onEscape = (event: KeyboardEvent) => {
      if (event.key === "Escape" && answers(event)) close();
    };
    // Tab is caught on the way down: a control that stops its keys' propagation cannot let focus out.
    const onTab = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || !answers(event)) return;
      const stops = tabStops(dialog);
      const active = document.activeElement;
      const inside = !!active && dialog.contains(active);
      if (stops.length === 0) {
        event.preventDefault();
        dialog.focus();
      } else if (event.shiftKey ? !inside || active === stops[0] || active === dialog : !inside || active === stops.at(-1)) {
        event.preventDefault();
        (event.shiftKey ? stops.at(-1)! : stops[0]).focus();
      }
    };
    // A press outside the dialog (its backdrop, or a toast) moves no focus: the focus given back
    // when that press closes the dialog would otherwise be taken away by the press itself.
    const onPress = (event: MouseEvent) => {
      if (newest() && event.target instanceof Node && !dialog.contains(event.target)) event.preventDefault();
    };
    window.addEventListener("keydown", onEscape);
    window.addEventListener("keydown", onTab, true);
    window.addEventListener("mousedown", onPress, true);

    return () => {
      window.removeEventListener("keydown", onEscape);
      window.removeEventListener("keydown", onTab, true);
      window.removeEventListener("mousedown", onPress, true);
      openDialogs.splice(openDialogs.indexOf(dialog), 1);
      const active = document.activeElement;
      const lost = !active || active === document.body || dialog.contains(active);
      undoInert();
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);

  return ref;
}
