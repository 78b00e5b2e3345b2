// The window's toasts (sonner's Toaster) as a screen reader meets them. Each toast is said by the
// announcer, an error at once (role alert), any other politely; the toaster's own region is kept
// quiet so that nothing is said twice, and stays a live region so that a modal dialog leaves it
// usable. The list Alt+T focuses is named, and Escape there puts focus back where it came from.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { Toaster, useSonner, type ToastT } from "sonner";
import { announce } from "../shared/announcer";
import { tabStops } from "../shared/useModalDialog";

function plain(value: unknown): string {
  return typeof value === "string" || typeof value === "number" ? String(value) : "";
}

/** What a toast says: its title and description as text (a drawn title says nothing). */
export function toastText(toast: Pick<ToastT, "title" | "description">): string {
  return [plain(toast.title), plain(toast.description)].filter(Boolean).join(". ");
}

export function ToastRegion() {
  const { t } = useTranslation();
  const name = t("nav.notifications");
  const section = useRef<HTMLElement>(null);
  const { toasts } = useSonner();
  // Toast records are replaced, not changed, when a toast is issued again under its id.
  const said = useRef(new WeakSet<object>());

  useEffect(() => {
    for (const toast of toasts) {
      if (said.current.has(toast)) continue;
      said.current.add(toast);
      announce(toastText(toast), toast.type === "error" ? "assertive" : "polite");
    }
  }, [toasts]);

  useEffect(() => {
    const region = section.current;
    if (!region) return;
    region.setAttribute("aria-live", "off");
    const nameLists = () => {
      for (const list of region.querySelectorAll("ol")) list.setAttribute("aria-label", name);
    };
    nameLists();
    const observer = new MutationObserver(nameLists);
    observer.observe(region, { childList: true });

    // Where focus was before it came into the toasts (Alt+T, or Tab onto a toast).
    let cameFrom: HTMLElement | null = null;
    const onFocusIn = (event: FocusEvent) => {
      const from = event.relatedTarget;
      if (from instanceof HTMLElement && !region.contains(from)) cameFrom = from;
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !region.contains(document.activeElement)) return;
      const back = cameFrom?.isConnected ? cameFrom : tabStops(document.body).find((el) => !region.contains(el));
      cameFrom = null;
      if (!back) return;
      event.preventDefault();
      back.focus({ preventScroll: true });
    };
    region.addEventListener("focusin", onFocusIn);
    // On the window: the toaster's own listener (on the document) folds the list first.
    window.addEventListener("keydown", onKeyDown);
    return () => {
      observer.disconnect();
      region.removeEventListener("focusin", onFocusIn);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [name]);

  return <Toaster ref={section} customAriaLabel={name} position="top-right" richColors closeButton theme="dark" />;
}
