// The language rules: the stored choice, and how a choice becomes the language in use.
// Kept free of i18next so the rules can be checked on their own.

export type LanguageChoice = "system" | "zh-CN" | "en";
export type Language = "zh-CN" | "en";

export const kLanguageStorageKey = "quor-language";
export const kFallbackLanguage: Language = "zh-CN";
export const kLanguageChoices: readonly LanguageChoice[] = ["system", "zh-CN", "en"];

/** "system" follows the webview's preferred language: any Chinese variant gives Chinese. */
export function resolveLanguage(choice: LanguageChoice, preferred: string | undefined): Language {
  if (choice === "zh-CN" || choice === "en") return choice;
  return (preferred ?? "").toLowerCase().startsWith("zh") ? "zh-CN" : "en";
}

/** Only the three exact texts count as a choice; anything else (or nothing) is "system". */
export function parseLanguageChoice(stored: string | null | undefined): LanguageChoice {
  return stored === "zh-CN" || stored === "en" || stored === "system" ? stored : "system";
}

export function readLanguageChoice(storage: Pick<Storage, "getItem"> | undefined = safeStorage()): LanguageChoice {
  try {
    return parseLanguageChoice(storage?.getItem(kLanguageStorageKey));
  } catch {
    return "system";
  }
}

export function storeLanguageChoice(
  choice: LanguageChoice,
  storage: Pick<Storage, "setItem"> | undefined = safeStorage(),
): void {
  try {
    storage?.setItem(kLanguageStorageKey, choice);
  } catch {
    // Storage refused (quota, disabled): the choice holds for this session only.
  }
}

export function preferredLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

function safeStorage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}
