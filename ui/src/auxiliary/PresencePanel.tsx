// The chat availability (the last one set is marked) and the status message, each sent to the
// client as a tool.
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { inactiveButton } from "../shared/inactive";
import { Spinner } from "../shared/Spinner";
import { cutText } from "./auxKeys";
import { toolSetAvailability, toolSetStatusMessage } from "./commands";
import { useNoClientNote } from "./noClientNote";
import type { ToolRunner } from "./useToolRunner";
import "./auxiliary.css";

const kAvailabilities = ["chat", "away", "offline"] as const;
type Availability = (typeof kAvailabilities)[number];
const kStatusMax = 256;

/**
 * While a tool runs the buttons wait for it (inactive) and the field stays editable. Without a
 * client the buttons are inactive too, described by the line above them, and the field disabled.
 */
export function PresencePanel({ connected, tools }: { connected: boolean; tools: ToolRunner }) {
  const { t } = useTranslation();
  const [statusText, setStatusText] = useState("");
  const [availability, setAvailability] = useState<Availability | undefined>(undefined);
  const { note, reason } = useNoClientNote(connected);
  const inactive = !connected || tools.running !== undefined;
  const id = useId();
  return (
    <div className="aux-presence-layout">
      {note}
      <div>
        <span id={`${id}-availability`} className="aux-field-label">
          {t("auxiliary.availability")}
        </span>
        <div className="aux-segmented" role="group" aria-labelledby={`${id}-availability`}>
          {kAvailabilities.map((value) => (
            <button
              key={value}
              type="button"
              className={availability === value ? "active" : ""}
              aria-pressed={availability === value}
              data-availability={value}
              {...inactiveButton(
                inactive,
                () =>
                  void tools
                    .run(`availability-${value}`, t("auxiliary.availabilitySet"), () => toolSetAvailability(value))
                    .then((done) => done && setAvailability(value)),
                reason,
              )}
            >
              <span className={`aux-presence-dot ${value}`} />
              {t(`auxiliary.availability_${value}`)}
            </button>
          ))}
        </div>
      </div>
      <div className="aux-status-field">
        <label>
          <span id={`${id}-status`} className="aux-field-label">
            {t("auxiliary.statusMessage")}
          </span>
          <input
            aria-labelledby={`${id}-status`}
            value={statusText}
            maxLength={kStatusMax}
            placeholder={t("auxiliary.statusPlaceholder")}
            disabled={!connected}
            onChange={(event) => setStatusText(cutText(event.target.value, kStatusMax))}
          />
        </label>
        <span className="aux-status-counter">
          {statusText.length}/{kStatusMax}
        </span>
        <button
          type="button"
          {...inactiveButton(inactive, () => void tools.run("status", t("auxiliary.statusSet"), () => toolSetStatusMessage(statusText)), reason)}
        >
          {tools.running === "status" && <Spinner size={13} />}
          {t("auxiliary.apply")}
        </button>
      </div>
    </div>
  );
}
