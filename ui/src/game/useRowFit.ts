import { useEffect, useState, type RefObject } from "react";
import { fitRows, kMinRows } from "./snapshot";

/**
 * The number of recent-match rows that fit the list. ResizeObserver reports the layout size in
 * design pixels (the canvas scale is a transform, which it ignores), once at observation and on
 * every change. The list's height comes from the stylesheet alone, never from its rows.
 */
export function useRowFit(ref: RefObject<HTMLElement | null>): number {
  const [rows, setRows] = useState(kMinRows);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) setRows((current) => fitRows(entry.contentRect.height, current));
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return rows;
}
