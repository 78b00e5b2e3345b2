import { BookOpen } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { LcuStatus } from "../services/types";
import { kPatchVersion } from "../patch/version";
import type { RouteKey } from "./routes";

export function connectionText(status: LcuStatus, t: (key: string) => string): string {
  if (!status.connected) return t("topbar.disconnected");
  const name = typeof status.summonerName === "string" ? status.summonerName : "";
  return name ? `${t("topbar.connected")} · ${name}` : t("topbar.connected");
}

export function Topbar({ onNavigate, status }: { onNavigate: (route: RouteKey) => void; status: LcuStatus }) {
  const { t } = useTranslation();
  return (
    <header className="topbar">
      <div className="brand">
        <div className="brand-mark vorn-brand-mark">
          <img src="/brand/vorn-logo.png" alt="" />
        </div>
        <div className="brand-meta">{t("app.name")}</div>
      </div>
      <div className="topbar-actions">
        <button
          type="button"
          className="topbar-patch-button"
          title={t("patch.openCurrent", { version: kPatchVersion })}
          onClick={() => onNavigate("patch")}
        >
          <BookOpen size={13} aria-hidden="true" />
          <span className="topbar-patch-label">LOL</span>
          <strong>{kPatchVersion}</strong>
        </button>
        <div className={status.connected ? "chip" : "chip chip-muted"}>
          {connectionText(status, t)}
        </div>
      </div>
    </header>
  );
}
