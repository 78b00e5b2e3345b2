import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { en } from "./en";
import { zhCN } from "./zh-CN";
import {
  kFallbackLanguage,
  preferredLanguage,
  readLanguageChoice,
  resolveLanguage,
  storeLanguageChoice,
  type Language,
  type LanguageChoice,
} from "./language";

export const i18n = i18next;

/** Sets the texts up synchronously, so the first render already has them. */
export function setupTexts(): void {
  if (i18next.isInitialized) return;
  // The page's own language follows the texts, so a screen reader speaks them in it; the
  // first change comes from init itself.
  i18next.on("languageChanged", (language) => {
    if (typeof document !== "undefined") document.documentElement.lang = language;
  });
  void i18next.use(initReactI18next).init({
    resources: { "zh-CN": { translation: zhCN }, en: { translation: en } },
    lng: resolveLanguage(readLanguageChoice(), preferredLanguage()),
    fallbackLng: kFallbackLanguage,
    supportedLngs: ["zh-CN", "en"],
    ns: ["translation"],
    defaultNS: "translation",
    initAsync: false,
    // React renders every text as text, so values go in unescaped; with escaping on, a player
    // named "<3" would show as "&lt;3". Values are never expanded again (skipOnVariables).
    interpolation: { escapeValue: false, skipOnVariables: true },
    returnNull: false,
  });
}

export function currentLanguage(): Language {
  return i18next.language === "en" ? "en" : "zh-CN";
}

/** Stores the choice and switches every mounted text at once; no backend involved. */
export function changeLanguageChoice(choice: LanguageChoice): void {
  storeLanguageChoice(choice);
  void i18next.changeLanguage(resolveLanguage(choice, preferredLanguage()));
}
