// The page side of the bridge to the native shell. Every call to the backend and every event
// from it passes through this module, so tests can stand a scripted backend in for the shell
// by providing `window.webkit.messageHandlers.vorn` before the page loads.
//
// Contract with the shell:
// - a call posts JSON text {id, cmd, args} to the script message handler "vorn"; the handler's
//   promise always resolves with JSON text {"id","ok":true,"data"} or {"id","ok":false,"error"};
// - events arrive as window.__VORN_IPC__.dispatch(event, payloadText), payloadText being JSON;
// - the window label is set by a document-start script as window.__VORN_WINDOW_LABEL__.

/** `replayed`: the payload came before the subscription and is handed on at subscribe. */
export type EventCallback = (payload: unknown, meta: { replayed: boolean }) => void;
export interface Unlisten {
  (): void;
  /** For a changes-only subscription: hand the next payload on even when it equals the last one. */
  forgetLast(): void;
}

interface VornMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface VornIpc {
  dispatch(event: string, payloadText: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { vorn?: VornMessageHandler } };
    __VORN_IPC__?: VornIpc;
    __VORN_WINDOW_LABEL__?: unknown;
  }
}

const kNoBridge = "VORN bridge is not available";

let nextCallId = 1;
interface ListenEntry {
  callback: EventCallback;
  changesOnly: boolean;
  lastText?: string;
  /** Set once a payload reached it: a later dispatch outdates the one kept from before. */
  handed?: boolean;
}
const listeners = new Map<string, Set<ListenEntry>>();
// The last payload text of every event, for subscriptions made after it arrived.
const lastTexts = new Map<string, string>();

function handler(): VornMessageHandler | undefined {
  return window.webkit?.messageHandlers?.vorn;
}

/** True when the page runs inside the native shell (the message handler exists). */
export function hasBridge(): boolean {
  return handler() !== undefined;
}

/**
 * Calls a backend command. Resolves with the command's result (null for commands without one)
 * and rejects with the error text, always a string.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const target = handler();
  if (!target) throw kNoBridge;
  const id = nextCallId++;
  let replyText: unknown;
  try {
    replyText = await target.postMessage(JSON.stringify({ id, cmd, args }));
  } catch (err) {
    throw err instanceof Error ? err.message : String(err);
  }
  let reply: { ok?: unknown; data?: unknown; error?: unknown };
  try {
    reply = JSON.parse(String(replyText)) as typeof reply;
  } catch {
    throw `invalid reply to ${cmd}`;
  }
  if (reply === null || typeof reply !== "object") throw `invalid reply to ${cmd}`;
  if (reply.ok === true) return (reply.data ?? null) as T;
  throw typeof reply.error === "string" ? reply.error : String(reply.error);
}

export interface ListenOptions {
  /**
   * Skip a payload whose text equals the last one this subscription was handed. For events
   * that carry a state (the backend repeats "lcu://status" every pass): an unchanged state then
   * costs no parse and no render.
   */
  changesOnly?: boolean;
  /**
   * Hand the subscription at once the last payload of the event this page received before it
   * subscribed. For state events: a page that subscribes after the state arrived still shows it.
   */
  latest?: boolean;
}

/** Subscribes to a backend event; the callback receives the parsed payload alone. */
export function listen(event: string, callback: EventCallback, options: ListenOptions = {}): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  // An entry per subscription, so the same function subscribed twice is two subscriptions.
  const entry: ListenEntry = { callback, changesOnly: options.changesOnly === true };
  set.add(entry);
  const earlier = options.latest === true ? lastTexts.get(event) : undefined;
  if (earlier !== undefined) {
    // After the caller has its handle, and only while the subscription lasts.
    queueMicrotask(() => {
      if (listeners.get(event)?.has(entry) && !entry.handed) deliver(event, [entry], earlier, true);
    });
  }
  return Object.assign(
    () => {
      listeners.get(event)?.delete(entry);
    },
    {
      forgetLast() {
        entry.lastText = undefined;
      },
    },
  );
}

function dispatch(event: string, payloadText: string): void {
  lastTexts.set(event, payloadText);
  const set = listeners.get(event);
  if (!set || set.size === 0) return;
  // Copied first: a listener may end its own or another subscription while being called.
  deliver(event, [...set], payloadText);
}

function deliver(event: string, entries: ListenEntry[], payloadText: string, replayed = false): void {
  const due = entries.filter((entry) => !entry.changesOnly || entry.lastText !== payloadText);
  if (due.length === 0) return;
  let payload: unknown;
  try {
    payload = JSON.parse(payloadText);
  } catch {
    console.warn(`VORN: dropped event ${event} with a payload that is not JSON`);
    return;
  }
  for (const entry of due) {
    entry.handed = true;
    if (entry.changesOnly) entry.lastText = payloadText;
    try {
      entry.callback(payload, { replayed });
    } catch (err) {
      console.error(`VORN: listener of ${event} failed`, err);
    }
  }
}

/** The label of the window this page runs in: "main" or "mayhem-overlay". */
export function currentWindowLabel(): string {
  const label = window.__VORN_WINDOW_LABEL__;
  return typeof label === "string" && label !== "" ? label : "main";
}

/** The address under which the shell's asset scheme serves a local file. */
export function convertFileSrc(path: string): string {
  return "asset://localhost/" + encodeURIComponent(path);
}

// Defined as soon as this module runs, before any component subscribes, so that the shell can
// deliver events from the page's first moment.
window.__VORN_IPC__ = { dispatch };
