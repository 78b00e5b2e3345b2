import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { en } from "../src/i18n/en";
import { parseLanguageChoice, resolveLanguage, type LanguageChoice } from "../src/i18n/language";
import { zhCN } from "../src/i18n/zh-CN";
import { table, type Case } from "./support/table";

table<[LanguageChoice, string | undefined], string>(
  "resolveLanguage",
  [
    { name: "system on simplified Chinese", input: ["system", "zh-CN"], want: "zh-CN" },
    { name: "system on traditional Chinese", input: ["system", "zh-TW"], want: "zh-CN" },
    { name: "system on upper-case Chinese", input: ["system", "ZH-HK"], want: "zh-CN" },
    { name: "system on British English", input: ["system", "en-GB"], want: "en" },
    { name: "system on Japanese", input: ["system", "ja-JP"], want: "en" },
    { name: "system without a preference", input: ["system", undefined], want: "en" },
    { name: "explicit Chinese on an English system", input: ["zh-CN", "en-US"], want: "zh-CN" },
    { name: "explicit English on a Chinese system", input: ["en", "zh-CN"], want: "en" },
  ],
  (input) => resolveLanguage(...input),
);

table<string | null, LanguageChoice>(
  "parseLanguageChoice",
  [
    { name: "nothing stored", input: null, want: "system" },
    { name: "system", input: "system", want: "system" },
    { name: "Chinese", input: "zh-CN", want: "zh-CN" },
    { name: "English", input: "en", want: "en" },
    { name: "another language", input: "fr", want: "system" },
    { name: "Chinese in capitals", input: "ZH-CN", want: "system" },
    { name: "resolved form of English", input: "en-US", want: "system" },
  ],
  parseLanguageChoice,
);

type Tree = { [key: string]: string | Tree };

function flatten(tree: Tree, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else for (const [k, v] of flatten(value, path)) out.set(k, v);
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("text tables", () => {
  const zh = flatten(zhCN as unknown as Tree);
  const english = flatten(en as unknown as Tree);

  it("hold the same keys in both languages, 16 groups and 328 keys", () => {
    expect([...english.keys()]).toEqual([...zh.keys()]);
    expect(zh.size).toBe(328);
    expect(Object.keys(zhCN)).toHaveLength(16);
  });

  it("use the same placeholders in both languages and no empty text", () => {
    for (const [key, text] of zh) {
      expect(text, key).not.toBe("");
      expect(english.get(key), key).not.toBe("");
      expect(placeholders(english.get(key) ?? ""), key).toEqual(placeholders(text));
    }
  });
});

describe("text lookup", async () => {
  const t = i18next.createInstance();
  await t.init({
    resources: { "zh-CN": { translation: zhCN }, en: { translation: { ...en, app: {} } } },
    lng: "en",
    fallbackLng: "zh-CN",
    initAsync: false,
    interpolation: { escapeValue: false, skipOnVariables: true },
  });

  const cases: Case<[string, Record<string, unknown>?], string>[] = [
    { name: "a plain text", input: ["nav.settings"], want: "Settings" },
    { name: "a key missing in English falls back to Chinese", input: ["app.name"], want: "沃恩助手" },
    { name: "markup characters stay as typed", input: ["start.welcome", { name: "<b>A&B</b>" }], want: "Welcome back, <b>A&B</b>" },
    { name: "a value is not expanded again", input: ["start.welcome", { name: "$t(nav.settings) {{level}}" }], want: "Welcome back, $t(nav.settings) {{level}}" },
    { name: "a count is a plain value", input: ["career.totalMatches", { count: 1 }], want: "1 matches" },
  ];
  it.each(cases)("$name", ({ input: [key, values], want }) => {
    expect(t.t(key, values)).toBe(want);
  });
});
