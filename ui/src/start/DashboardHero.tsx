// The start page's head with a client: the summoner over a champion's splash art, the client
// and phase line, the refresh button and four figures of the last five matches.
import { RefreshCw } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { inactiveButton } from "../shared/inactive";
import { kSpinning } from "../shared/Spinner";
import { splashArtUrl } from "../services/images";
import "./start.css";

interface DashboardHeroProps {
  backdropChampion: number;
  name: string;
  line: string;
  busy: boolean;
  onRefresh: () => void;
  stats: readonly (readonly [string, string])[];
}

export function DashboardHero({ backdropChampion, name, line, busy, onRefresh, stats }: DashboardHeroProps) {
  const { t } = useTranslation();
  return (
    <div className="start-dashboard-hero">
      <Backdrop championId={backdropChampion} />
      <div className="start-dashboard-shade" aria-hidden="true" />
      <div className="start-dashboard-heading">
        <div>
          <span className="start-eyebrow">{t("start.overview")}</span>
          <h1 className="start-dashboard-title">{t("start.welcome", { name })}</h1>
          <p className="start-dashboard-line">{line}</p>
        </div>
        <button
          type="button"
          className="start-dashboard-icon-btn"
          aria-label={t("start.refreshOverview")}
          {...inactiveButton(busy, onRefresh)}
        >
          <RefreshCw size={15} className={busy ? kSpinning : undefined} aria-hidden="true" />
        </button>
      </div>
      <div className="start-dashboard-stats">
        {stats.map(([label, value]) => (
          <div key={label} className="start-dashboard-stat">
            <span>{label}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>
    </div>
  );
}

/** The splash art; a load error hides it until the champion changes. */
function Backdrop({ championId }: { championId: number }) {
  const [failed, setFailed] = useState<number | undefined>(undefined);
  if (championId <= 0 || failed === championId) return null;
  return (
    <img
      className="start-dashboard-backdrop"
      src={splashArtUrl(championId)}
      alt=""
      decoding="async"
      onError={() => setFailed(championId)}
    />
  );
}
