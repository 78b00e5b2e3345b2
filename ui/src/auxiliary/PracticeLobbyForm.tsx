// The practice lobby's name and password (saved with the record when a field is left) and the
// button that creates the lobby, allowed only out of a game. The fields stay editable while a save
// runs (the editor sends what is typed meanwhile after it), so leaving one for the other keeps
// focus; the button says why it cannot create a lobby through the line above it.
import { Gamepad2 } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "react-i18next";
import { inactiveButton } from "../shared/inactive";
import { Spinner } from "../shared/Spinner";
import { phaseLabelKey } from "../services/format";
import type { AuxEditor } from "./auxEditor";
import { cutText } from "./auxKeys";
import { toolCreatePracticeLobby } from "./commands";
import type { ToolRunner } from "./useToolRunner";
import "./auxiliary.css";

const kLobbyNameMax = 64;
const kLobbyPasswordMax = 128;

interface PracticeLobbyFormProps {
  editor: AuxEditor;
  /** Until the record is read: the fields are disabled. */
  locked: boolean;
  connected: boolean;
  phase: string;
  tools: ToolRunner;
}

export function PracticeLobbyForm({ editor, locked, connected, phase, tools }: PracticeLobbyFormProps) {
  const { t } = useTranslation();
  const readinessId = useId();
  const { edited } = editor;
  const allowed = connected && (phase === "None" || phase === "Lobby");
  const readiness = !connected
    ? t("auxiliary.practiceNeedsClient")
    : allowed
      ? t("auxiliary.practiceReady")
      : t("auxiliary.practiceBlocked", { phase: t(phaseLabelKey(phase)) });
  return (
    <form className="aux-practice-form" onSubmit={(event) => event.preventDefault()}>
      <label>
        <span id={`${readinessId}-name`} className="aux-field-label">
          {t("auxiliary.lobbyName")}
        </span>
        <input
          name="lobbyName"
          aria-labelledby={`${readinessId}-name`}
          value={edited.lobbyName}
          maxLength={kLobbyNameMax}
          disabled={locked}
          onChange={(event) => editor.edit({ ...edited, lobbyName: cutText(event.target.value, kLobbyNameMax) })}
          onBlur={() => editor.change(edited)}
        />
      </label>
      <label>
        <span id={`${readinessId}-password`} className="aux-field-label">
          {t("auxiliary.lobbyPassword")}
        </span>
        <input
          name="lobbyPassword"
          aria-labelledby={`${readinessId}-password`}
          type="password"
          autoComplete="off"
          value={edited.lobbyPassword}
          maxLength={kLobbyPasswordMax}
          placeholder={t("auxiliary.optional")}
          disabled={locked}
          onChange={(event) => editor.edit({ ...edited, lobbyPassword: cutText(event.target.value, kLobbyPasswordMax) })}
          onBlur={() => editor.change(edited)}
        />
      </label>
      <p className="aux-password-notice">{t("auxiliary.lobbyPasswordNotice")}</p>
      <p id={readinessId} className={`aux-practice-state${allowed ? " ready" : ""}`}>
        {readiness}
      </p>
      <button
        type="button"
        className="aux-primary-action"
        {...inactiveButton(
          !allowed || tools.running !== undefined,
          () => void tools.run("practice", t("auxiliary.createdLobby"), toolCreatePracticeLobby, editor.flush),
          allowed ? undefined : readinessId,
        )}
      >
        {tools.running === "practice" ? <Spinner size={15} /> : <Gamepad2 size={15} aria-hidden="true" />}
        {t("auxiliary.createLobby")}
      </button>
    </form>
  );
}
