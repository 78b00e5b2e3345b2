import {
  Check,
  Database,
  FileText,
  Globe,
  HardDrive,
  Info,
  Languages,
  MonitorCog,
  RefreshCw,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { changeLanguageChoice } from "../i18n";
import { kLanguageChoices, readLanguageChoice, type LanguageChoice } from "../i18n/language";
import { Block } from "../settings/Block";
import {
  checkForUpdates,
  clearCareerCache,
  getAppInfo,
  getCareerCacheStatus,
  getGeneralSettings,
  openLogsDir,
  setGeneralSettings,
} from "../settings/commands";
import { kDefaultAppInfo, kDefaultSettings, type CareerCacheStatusDto, type GeneralSettings, type LogLevel } from "../settings/replies";
import { inactiveButton } from "../shared/inactive";
import { Section } from "../shared/Section";
import { Spinner } from "../shared/Spinner";
import { Toggle } from "../shared/Toggle";
import { errorText } from "../services/errorText";
import { kEvents, useEvent } from "../services/events";
import { formatFileSize, formatMatchTime, kMissing } from "../services/format";
import { useCommand } from "../services/useCommand";
import "./SettingsPage.css";

type SaveState = "idle" | "saving" | "saved" | "error";

const kLogLevels: readonly LogLevel[] = ["debug", "info", "warn", "error"];

// The backend's reply while an opener of the folder still runs; the page says it in its own
// language, in one toast however many presses come meanwhile.
const kOpenerBusy = "the folder is already being opened: ";
const kOpenerBusyToast = "open-logs-busy";

const kSaveStateText: Record<SaveState, string> = {
  idle: "settings.autoSave",
  saving: "settings.saving",
  saved: "settings.saved",
  error: "settings.saveFailed",
};

const kLanguageText: Record<LanguageChoice, [string, string | undefined, string | undefined]> = {
  // [title key, subtitle key, fixed subtitle]
  system: ["settings.languageSystem", "settings.languageSystemDesc", undefined],
  "zh-CN": ["settings.languageZh", undefined, "简体中文"],
  en: ["settings.languageEn", undefined, "English"],
};

/** Every section of this page wraps its content in one div. */
const kSection = { look: "settings", contentClassName: "settings-section-content" } as const;

export function SettingsPage() {
  const { t, i18n } = useTranslation();
  const ids = useId();
  const [choice, setChoice] = useState<LanguageChoice>(readLanguageChoice);
  // Load failures are silent: each figure falls back to its default.
  const info = useCommand(getAppInfo, []);
  const appInfo = info.data ?? kDefaultAppInfo;
  // The shown settings. A save replaces them at once, which also drops a first load still on
  // its way, so a late answer never overwrites the user's choice.
  const general = useCommand(getGeneralSettings, []);
  const shown = general.data ?? kDefaultSettings;
  const cacheStatus = useCommand(getCareerCacheStatus, []);
  const cache: CareerCacheStatusDto | undefined = cacheStatus.data;
  const [saveState, setSaveState] = useState<SaveState>("idle");
  const [clearing, setClearing] = useState(false);
  const [checking, setChecking] = useState(false);
  const [checked, setChecked] = useState(false);

  const chooseLanguage = (next: LanguageChoice) => {
    setChoice(next);
    changeLanguageChoice(next);
  };

  const save = async <K extends keyof GeneralSettings>(key: K, value: GeneralSettings[K]) => {
    if (saveState === "saving") return;
    // Only one save runs at a time and a failed one rolls back, so outside a save the shown
    // settings are the last saved ones (or the loaded ones, or the defaults).
    const lastSaved = shown;
    const next: GeneralSettings = { ...shown, [key]: value };
    general.set(next);
    setSaveState("saving");
    try {
      await setGeneralSettings(next);
      setSaveState("saved");
    } catch (failure) {
      general.set(lastSaved);
      setSaveState("error");
      toast.error(errorText(failure));
    }
  };

  const openLogs = async () => {
    try {
      await openLogsDir();
    } catch (failure) {
      const text = errorText(failure);
      if (text.startsWith(kOpenerBusy)) toast.info(t("settings.openLogsBusy"), { id: kOpenerBusyToast });
      else toast.error(text);
    }
  };
  // An opener that outlived the command's wait and failed then: its text, as a reply would be.
  useEvent<unknown>(kEvents.logsDirOpenFailed, (failure) => toast.error(String(failure)));

  const clearCache = async () => {
    if (!window.confirm(t("settings.careerCacheConfirm"))) return;
    setClearing(true);
    try {
      await clearCareerCache();
      cacheStatus.set(await getCareerCacheStatus());
      toast.success(t("settings.careerCacheCleared"));
    } catch (failure) {
      toast.error(errorText(failure));
    } finally {
      setClearing(false);
    }
  };

  const checkUpdates = async () => {
    setChecking(true);
    try {
      const reply = await checkForUpdates();
      setChecked(true);
      toast(reply?.status === "not_configured" ? t("settings.updateNotConfigured") : String(reply?.message ?? ""));
    } catch (failure) {
      toast.error(errorText(failure));
    } finally {
      setChecking(false);
    }
  };

  const saving = saveState === "saving";
  const figure = (value: number | null | undefined) => (cache && typeof value === "number" ? String(value) : kMissing);
  const stats: [LucideIcon, string, string][] = [
    [Globe, "settings.cachePlayers", figure(cache?.players)],
    [Database, "settings.cacheMatches", figure(cache?.matches)],
    [HardDrive, "settings.cacheSize", cache ? formatFileSize(cache.bytes) : kMissing],
    [RefreshCw, "settings.cacheUpdated", cache ? formatMatchTime(cache.lastSyncedAt, i18n.language) : kMissing],
  ];

  return (
    <section className="page settings-page">
      <div className="settings-workspace">
        <header className="settings-page-header">
          <div>
            <div className="settings-eyebrow">{t("settings.workspace")}</div>
            <h1 className="page-title">{t("settings.title")}</h1>
            <p className="page-desc">{t("settings.desc")}</p>
          </div>
          <div className={`settings-save-state ${saveState}`} role="status">
            {saving ? <Spinner /> : <Check size={14} aria-hidden="true" />}
            <span>{t(kSaveStateText[saveState])}</span>
          </div>
        </header>

        <div className="settings-top-grid">
          <Section {...kSection} icon={Languages} title={t("settings.appearanceTitle")} desc={t("settings.appearanceDesc")}>
            <Block title={t("settings.language")} desc={t("settings.languageDesc")} groupClassName="settings-choice-grid language">
              {kLanguageChoices.map((option) => {
                const [titleKey, subKey, fixedSub] = kLanguageText[option];
                const active = option === choice;
                // Named by its title alone; the line under it is its description (hidden from the
                // name, still read as the description: a screen reader said both as one name),
                // unless it only says the title again.
                const sub = subKey ? t(subKey) : fixedSub;
                return (
                  <button
                    type="button"
                    key={option}
                    data-choice={option}
                    className={active ? "settings-choice active" : "settings-choice"}
                    aria-pressed={active}
                    aria-describedby={sub !== t(titleKey) ? `${ids}-${option}-desc` : undefined}
                    onClick={() => chooseLanguage(option)}
                  >
                    <span className="settings-choice-check">{active && <Check size={13} aria-hidden="true" />}</span>
                    <strong>{t(titleKey)}</strong>
                    <small id={`${ids}-${option}-desc`} aria-hidden="true">{sub}</small>
                  </button>
                );
              })}
            </Block>
          </Section>

          <Section {...kSection} icon={MonitorCog} title={t("settings.behaviorTitle")} desc={t("settings.behaviorDesc")}>
            <div className="settings-toggle-row">
              <div>
                <strong>{t("settings.minimizeToTray")}</strong>
                <p>{t("settings.minimizeToTrayDesc")}</p>
              </div>
              <Toggle
                className="settings-toggle"
                label={t("settings.minimizeToTray")}
                checked={shown.minimizeToTray}
                inactive={saving}
                onChange={(on) => void save("minimizeToTray", on)}
              />
            </div>
            <Block title={t("settings.logLevel")} desc={t("settings.logLevelDesc")} groupClassName="settings-log-levels">
              {kLogLevels.map((level) => (
                <button
                  type="button"
                  key={level}
                  className={shown.logLevel === level ? "active" : undefined}
                  aria-pressed={shown.logLevel === level}
                  {...inactiveButton(saving, () => void save("logLevel", level))}
                >
                  {level}
                </button>
              ))}
            </Block>
            <button
              type="button"
              className="settings-action-row"
              aria-describedby={`${ids}-logs-desc`}
              onClick={() => void openLogs()}
            >
              <FileText size={16} aria-hidden="true" />
              <div>
                <strong>{t("settings.openLogs")}</strong>
                <p id={`${ids}-logs-desc`} aria-hidden="true">{t("settings.openLogsDesc")}</p>
              </div>
            </button>
          </Section>
        </div>

        <Section {...kSection} icon={Database} title={t("settings.careerCache")} desc={t("settings.careerCacheDesc")}>
          <div className="settings-cache-layout">
            <div className="settings-cache-stats">
              {stats.map(([Icon, labelKey, value]) => (
                <div className="settings-cache-stat" key={labelKey}>
                  <Icon size={15} aria-hidden="true" />
                  <span>{t(labelKey)}</span>
                  <strong>{value}</strong>
                </div>
              ))}
              {/* Why the figures are missing (a damaged database says what happens to it). */}
              {!cache && cacheStatus.error !== undefined && (
                <p className="settings-cache-error" role="status">
                  {errorText(cacheStatus.error)}
                </p>
              )}
            </div>
            <div className="settings-danger-zone">
              <div>
                <strong>{t("settings.careerCacheClear")}</strong>
                <p>{t("settings.careerCacheClearDesc")}</p>
              </div>
              <button type="button" className="settings-danger-button" {...inactiveButton(clearing, () => void clearCache())}>
                {clearing ? <Spinner /> : <Trash2 size={14} aria-hidden="true" />}
                <span>{clearing ? t("common.loading") : t("settings.careerCacheClearAction")}</span>
              </button>
            </div>
          </div>
        </Section>

        <Section {...kSection} icon={Info} title={t("settings.about")} desc={t("settings.aboutDesc")}>
          <div className="settings-about">
            <div className="settings-app-mark" aria-hidden="true">
              Q
            </div>
            <div className="settings-about-text">
              <strong>{appInfo.name}</strong>
              <span>
                {t("settings.version")} {appInfo.version}
              </span>
            </div>
            <span className="settings-build-badge">{t("settings.desktopEdition")}</span>
            <button type="button" className="settings-secondary-button" {...inactiveButton(checking, () => void checkUpdates())}>
              {checking ? <Spinner /> : <RefreshCw size={14} aria-hidden="true" />}
              <span>{checked ? t("settings.checked") : t("settings.updateCheck")}</span>
            </button>
          </div>
        </Section>
      </div>
    </section>
  );
}
