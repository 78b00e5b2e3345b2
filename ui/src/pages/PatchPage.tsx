// Loaded on demand from its own chunk, with the notes it shows.
import { CalendarDays, Shield, Sparkle, Sparkles, Swords, type LucideIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { currentLanguage } from "../i18n";
import { ChangeCard, kEffectIcons } from "../patch/ChangeCard";
import { PatchNotes, type PatchEffect } from "../patch/patchNotes";
import { effectCounts, formatReleaseDate, shownChanges, type EffectFilter } from "../patch/patchView";
import { SearchBox } from "../shared/SearchBox";
import "../patch/patch.css";

const kEffects: PatchEffect[] = ["buff", "nerf", "adjust"];
const kFilters: EffectFilter[] = ["all", ...kEffects];

function modeIcon(id: string): LucideIcon {
  if (id === "mayhem") return Sparkles;
  if (id === "arena") return Shield;
  return Swords;
}

export default function PatchPage() {
  const { t, i18n } = useTranslation();
  const [modeId, setModeId] = useState(PatchNotes.modes[0].id);
  const [effect, setEffect] = useState<EffectFilter>("all");
  const [search, setSearch] = useState("");
  const mode = PatchNotes.modes.find((m) => m.id === modeId) ?? PatchNotes.modes[0];
  const counts = useMemo(() => effectCounts(mode), [mode]);
  const shown = useMemo(() => shownChanges(mode, effect, search), [mode, effect, search]);
  // i18n.language is read so that a language switch renders the date again.
  const released = formatReleaseDate(PatchNotes.releaseDate, i18n.language ? currentLanguage() : "zh-CN");

  const chooseMode = (id: string) => {
    setModeId(id);
    setEffect("all");
    setSearch("");
  };

  return (
    <section className="page patch-page">
      <div className="patch-workspace">
        <header className="patch-hero">
          <div>
            <span className="patch-eyebrow">
              <Sparkle size={12} aria-hidden="true" />
              {t("patch.currentVersion")}
            </span>
            <h1>
              LOL <strong>{PatchNotes.version}</strong>
            </h1>
            <p className="patch-title">{PatchNotes.title}</p>
          </div>
          <div className="patch-release">
            <CalendarDays size={15} aria-hidden="true" />
            <span>{released}</span>
          </div>
        </header>

        <div className="patch-highlights">
          {PatchNotes.highlights.map((text, i) => (
            <div key={i} className="patch-highlight">
              <strong>{String(i + 1).padStart(2, "0")}</strong>
              <span>{text}</span>
            </div>
          ))}
        </div>

        <div className="patch-mode-tabs" role="group" aria-label={t("patch.modeFilter")}>
          {PatchNotes.modes.map((m) => {
            const Icon = modeIcon(m.id);
            return (
              <button
                key={m.id}
                type="button"
                className={m.id === mode.id ? "active" : ""}
                aria-pressed={m.id === mode.id}
                data-mode={m.id}
                onClick={() => chooseMode(m.id)}
              >
                <Icon size={16} aria-hidden="true" />
                <span>
                  <strong>{m.name}</strong>
                  <small>
                    {m.changes.length} {t("patch.changes")}
                  </small>
                </span>
              </button>
            );
          })}
        </div>

        <div className="patch-content">
          <div className="patch-content-head">
            <div>
              <small>{t("patch.balanceOverview")}</small>
              <h2>{mode.name}</h2>
              <p>{mode.description}</p>
            </div>
            <div className="patch-counts">
              {kEffects.map((e) => {
                const Icon = kEffectIcons[e];
                return (
                  <span key={e} className={e}>
                    <Icon size={13} aria-hidden="true" />
                    {t(`patch.effects.${e}`)} {counts[e]}
                  </span>
                );
              })}
            </div>
          </div>
          <div className="patch-toolbar">
            <SearchBox
              className="patch-search"
              value={search}
              placeholder={t("patch.searchPlaceholder")}
              onChange={setSearch}
            />
            <div className="patch-filters">
              {kFilters.map((f) => (
                <button
                  key={f}
                  type="button"
                  className={`${f}${f === effect ? " active" : ""}`}
                  aria-pressed={f === effect}
                  onClick={() => setEffect(f)}
                >
                  {t(`patch.effects.${f}`)}
                </button>
              ))}
            </div>
          </div>
          {shown.length > 0 ? (
            <div className="patch-change-grid">
              {shown.map((change) => (
                <ChangeCard key={change.name} change={change} />
              ))}
            </div>
          ) : (
            <p className="patch-empty">{t("patch.empty")}</p>
          )}
        </div>

        <p className="patch-notice">{PatchNotes.notice}</p>
      </div>
    </section>
  );
}
