// Lint of the interface: the recommended JavaScript and TypeScript rules and the React hooks
// rules (exhaustive-deps as an error, so a missing dependency fails `npm test`), and the
// import zones of src/.
//
// The folders of src/, top to bottom:
// - main.tsx and app/: the entry and the routes; they compose pages.
// - pages/: every page is one module here: what a route shows, a tab of a module page (the
//   ARAM module holds the live board, the bench workbench and the Mayhem page) and the
//   overlay window's view. Only main.tsx, app/ and pages/ import pages/; of app/ a page reads
//   the route table (app/routes) alone.
// - the feature folders (kFeatures below): the parts that pages compose, each with the
//   wrappers of its own commands (commands.ts, over the bridge's invoke) and their decoded
//   replies. A feature imports its own folder, shared/, services/, i18n/ and the bridge, and
//   another feature only where kFeatures names it; never app/ or pages/.
// - shared/: what several features use. It imports services/, i18n/ and the bridge.
// - services/: the command wrappers several features or the app use, the event subscriptions
//   and their types, over the bridge.
// - i18n/: the texts, importing nothing of the interface.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import tseslint from "typescript-eslint";

/** Each feature folder with the other features it may import, and why. */
const kFeatures = {
  auxiliary: [],
  career: ["mayhem"], // a Mayhem match shows its augments from the augment catalogue
  champions: [],
  game: [],
  loadout: [],
  mayhem: [],
  patch: [],
  start: ["game"], // the dashboard reads the live game snapshot
};

/** A no-restricted-imports rule that refuses every "../" import except into `allowed`. */
const onlyFrom = (allowed, message) => [
  "error",
  { patterns: [{ regex: `^\\.\\./(?!(${allowed.join("|")})(/|$))`, message }] },
];

const zones = [
  ...Object.entries(kFeatures).map(([feature, siblings]) => ({
    files: [`src/${feature}/**/*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": onlyFrom(
        ["shared", "services", "i18n", "bridge", ...siblings],
        "A feature imports its own folder, shared/, services/, i18n/ and the bridge (for its own command wrappers; other features only as listed in kFeatures); what several features use belongs in shared/.",
      ),
    },
  })),
  {
    files: ["src/shared/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": onlyFrom(
        ["services", "i18n", "bridge"],
        "shared/ sits below the features and pages: it imports services/, i18n/ and the bridge only.",
      ),
    },
  },
  {
    files: ["src/services/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": onlyFrom(["bridge"], "services/ wraps the bridge and imports nothing else of the interface."),
    },
  },
  {
    files: ["src/i18n/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": onlyFrom([], "The texts import nothing of the interface."),
    },
  },
  {
    files: ["src/pages/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              regex: "^\\.\\./(app/(?!routes$)|app$|bridge$)",
              message: "A page composes features; of app/ it reads the route table (app/routes) alone.",
            },
          ],
        },
      ],
    },
  },
];

export default defineConfig([
  globalIgnores(["dist/", "test-results/", "node_modules/"]),
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    rules: {
      // useCommand(load, deps) takes its dependencies like useEffect does.
      "react-hooks/exhaustive-deps": ["error", { additionalHooks: "^useCommand$" }],
      // Unused names are the compiler's job (noUnusedLocals, noUnusedParameters), which also
      // honours the leading underscore.
      "@typescript-eslint/no-unused-vars": "off",
    },
  },
  ...zones,
]);
