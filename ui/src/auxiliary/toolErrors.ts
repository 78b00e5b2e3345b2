import { phaseLabelKey } from "../services/format";

type Translate = (key: string, values?: Record<string, string>) => string;

/**
 * The toast text of a failed client tool: the practice lobby's phase refusal names the phase in
 * the interface language, its creation refusal gets the fixed hint, anything else is shown as
 * the backend wrote it.
 */
export function toolErrorMessage(error: string, t: Translate): string {
  const phase = /\[practice_phase\]\s+(\w+)/.exec(error);
  if (phase) return t("auxiliary.practiceBlocked", { phase: t(phaseLabelKey(phase[1])) });
  if (error.startsWith("[practice_create]")) return t("auxiliary.practiceCreateFailed");
  return error;
}
