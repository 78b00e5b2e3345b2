// The bench-swap workbench's view of `get_mayhem_bench`, read defensively, and its texts.
// Its numbers are whole ones (safe integers): a fraction reads as absent.
import { isId, isRecord, isWhole, list, text, whole } from "../shared/recordReads";

export interface MayhemBenchView {
  phase: string;
  queueId: number | null;
  active: boolean;
  benchEnabled: boolean;
  championIds: number[];
  localChampionId: number;
  timerPhase: string;
  timeLeftMs: number;
  swapStatus: string;
  targetChampionId: number;
  activeTargetId: number;
  attemptCount: number;
  retryIntervalMs: number;
  lastError: string;
}

export const kIdleBenchView: MayhemBenchView = {
  phase: "None",
  queueId: null,
  active: false,
  benchEnabled: false,
  championIds: [],
  localChampionId: 0,
  timerPhase: "",
  timeLeftMs: 0,
  swapStatus: "waiting_for_queue",
  targetChampionId: 0,
  activeTargetId: 0,
  attemptCount: 0,
  retryIntervalMs: 0,
  lastError: "",
};

/** Positive whole ids, each once, in the given order; anything but a list gives none. */
const benchIds = (value: unknown): number[] => [...new Set(list(value).filter(isId))];

export function readBenchView(value: unknown): MayhemBenchView {
  if (!isRecord(value)) return kIdleBenchView;
  const r = value;
  return {
    phase: text(r.phase, "None"),
    queueId: isWhole(r.queueId) ? r.queueId : null,
    active: r.active === true,
    benchEnabled: r.benchEnabled === true,
    championIds: benchIds(r.championIds),
    localChampionId: whole(r.localChampionId),
    timerPhase: text(r.timerPhase),
    timeLeftMs: whole(r.timeLeftMs),
    swapStatus: text(r.swapStatus, "waiting_for_queue"),
    targetChampionId: whole(r.targetChampionId),
    activeTargetId: whole(r.activeTargetId),
    attemptCount: whole(r.attemptCount),
    retryIntervalMs: whole(r.retryIntervalMs),
    lastError: text(r.lastError),
  };
}

/** True when two views draw the same: a poll answer equal to the shown one changes no state. */
export function sameBenchView(a: MayhemBenchView, b: MayhemBenchView): boolean {
  return (Object.keys(a) as (keyof MayhemBenchView)[]).every((k) =>
    k === "championIds"
      ? a.championIds.length === b.championIds.length && a.championIds.every((id, i) => id === b.championIds[i])
      : a[k] === b[k],
  );
}

export const kCurrentPlaceholder = "等待选人";
export const kChampionPlaceholder = "未知英雄";

/** A champion's label: its name when known, the placeholder for none, else placeholder + " #" + id. */
export function championLabel(id: number, names: ReadonlyMap<number, string>, placeholder: string): string {
  if (!isId(id)) return placeholder;
  return names.get(id) ?? `${placeholder} #${id}`;
}

/** The digits after the first "HTTP" (any case) that blanks and digits follow; none gives "". */
export function responseCode(lastError: string): string {
  return /HTTP[ \t]+(\d+)/i.exec(lastError)?.[1] ?? "";
}

export function queueCaption(queueId: number | null): string {
  if (queueId === 2400) return "海克斯大乱斗";
  if (queueId === 450) return "极地大乱斗";
  return "大乱斗";
}

export function countdownText(view: MayhemBenchView): string {
  return view.active && view.timeLeftMs > 0 ? `${Math.ceil(view.timeLeftMs / 1000)}s` : "—";
}

export function swapStatusText(status: string, target: string): string {
  switch (status) {
    case "disabled":
      return "等待设置预定目标";
    case "armed":
      return `已锁定“${target}”，等待交换开放`;
    case "racing":
      return `正在快速交换“${target}”`;
    case "success":
      return `已交换到“${target}”`;
    case "target_taken":
      return "预定目标已被取走";
    case "client_error":
      return "客户端接口暂时不可用";
    default:
      return "等待大乱斗选人";
  }
}

/** "已尝试 N 次" and the response code when there is one; "" while nothing was tried. */
export function attemptsText(view: MayhemBenchView): string {
  if (view.attemptCount <= 0) return "";
  const code = responseCode(view.lastError);
  return `已尝试 ${view.attemptCount} 次${code ? ` · 最近响应 ${code}` : ""}`;
}

/** A class-name-safe form of the status, for "status-" + status. */
export function statusClass(status: string): string {
  return `status-${status.replace(/[^\w-]/g, "_")}`;
}
