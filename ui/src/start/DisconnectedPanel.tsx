// The start page without a client: detect again, the running clients to choose from, and the
// diagnostics.
import { RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { inactiveButton } from "../shared/inactive";
import { kSpinning } from "../shared/Spinner";
import { platformName } from "../services/format";
import type { LcuClientInfo, LcuStatus } from "../services/types";
import { Diagnostics } from "./Diagnostics";
import "./start.css";

interface DisconnectedPanelProps {
  status: LcuStatus;
  clients: readonly LcuClientInfo[];
  refreshing: boolean;
  onRefresh: () => void;
  selecting: boolean;
  onChoose: (pid: number) => void;
}

export function DisconnectedPanel({ status, clients, refreshing, onRefresh, selecting, onChoose }: DisconnectedPanelProps) {
  const { t } = useTranslation();
  return (
    <div className="start-disconnected">
      <div className="start-disconnected-glow" aria-hidden="true" />
      <span className="start-eyebrow">{t("start.overview")}</span>
      <h1 className="start-disconnected-title">{t("start.disconnectedTitle")}</h1>
      <p className="start-disconnected-desc">{t("start.disconnectedDesc")}</p>
      <button type="button" className="start-disconnected-refresh" {...inactiveButton(refreshing, onRefresh)}>
        <RefreshCw size={14} className={refreshing ? kSpinning : undefined} aria-hidden="true" />
        <span>{t("start.detectAgain")}</span>
      </button>
      {clients.length > 0 && (
        <div className="start-client-list">
          <span className="start-client-list-title">{t("start.selectClient")}</span>
          {clients.map((client, i) => (
            <button
              key={`${String(client.pid)}:${i}`}
              type="button"
              className="start-client-button"
              {...inactiveButton(selecting, () => onChoose(client.pid))}
            >
              <span>{`${platformName(client.platform, t("start.unknownPlatform"))} · PID ${String(client.pid)}`}</span>
              <small>{t("start.connect")}</small>
            </button>
          ))}
        </div>
      )}
      <Diagnostics status={status} className="start-diagnostics" />
    </div>
  );
}
