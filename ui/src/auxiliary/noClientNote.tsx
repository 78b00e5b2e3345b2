// The line that says why a section's buttons cannot act without a League client: the words of
// the toast a tool gives without one. The buttons stay in the Tab order, inactive, and name the
// line (`reason`) as their description.
import { useId, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import "./auxiliary.css";

export function useNoClientNote(connected: boolean): { note: ReactNode; reason: string | undefined } {
  const { t } = useTranslation();
  const id = useId();
  if (connected) return { note: null, reason: undefined };
  return {
    note: (
      <p id={id} className="aux-client-note">
        {t("auxiliary.needClient")}
      </p>
    ),
    reason: id,
  };
}
