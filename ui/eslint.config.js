// Lint of the interface: the recommended JavaScript and TypeScript rules and the React hooks
// rules (exhaustive-deps as an error, so a missing dependency fails `npm test`), and the
// import zones of src/ by the file each import resolves to, with no import cycle (both tried on
// planted imports in tests/importZones.test.ts).
//
// The folders of src/, top to bottom:
// - main.tsx and app/: the entry and the routes; they compose pages.
// - pages/: every page is one module here: what a route shows, a tab of a module page (the
//   ARAM module holds the live board, the bench workbench and the Mayhem page) and the
//   overlay window's view. Only main.tsx, app/ and pages/ import pages/; of app/ a page reads
//   the route table (app/routes) alone.
// - the feature folders (kFeatures below): the parts that pages compose, each with the
//   wrappers of its own commands (commands.ts, over the bridge's invoke) and their decoded
//   replies. A feature imports its own folder, shared/, services/ and i18n/, and another
//   feature only where kFeatures names it; never app/ or pages/. Of the feature, only its
//   commands.ts imports the bridge.
// - shared/: what several features use. It imports services/, i18n/ and the bridge.
// - services/: the command wrappers several features or the app use, the event subscriptions
//   and their types, over the bridge.
// - i18n/: the texts, importing nothing of the interface.
import js from "@eslint/js";
import importX, { createNodeResolver } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import tseslint from "typescript-eslint";

/** Each feature folder with the other features it may import, and why. */
const kFeatures = {
  auxiliary: [],
  // a match names its champions from the champion catalogue and a Mayhem match shows its
  // augments from the augment catalogue
  career: ["champions", "mayhem"],
  champions: [],
  game: [],
  loadout: [],
  mayhem: [],
  patch: [],
  settings: [],
  // the pick and ban switches name champions of the catalogue; the board reads the live game snapshot
  start: ["champions", "game"],
};

/**
 * Each folder (or file) of src/ below the routes, with what else of src/ it may import. An
 * import counts by the file it resolves to, however it is written, and one that reaches out of
 * src/ other than into node_modules/ is refused too. main.tsx and app/ (kTop) import anything;
 * every other folder holding code is named here.
 */
const kLayers = {
  pages: {
    may: [...Object.keys(kFeatures), "shared", "services", "i18n", "app/routes.ts"],
    message: "A page composes features; of app/ it reads the route table (app/routes) alone.",
  },
  ...Object.fromEntries(
    Object.entries(kFeatures).map(([feature, siblings]) => [
      feature,
      {
        may: ["shared", "services", "i18n", "bridge.ts", ...siblings],
        message:
          "A feature imports its own folder, shared/, services/, i18n/ and the bridge (in its commands.ts; other features only as listed in kFeatures); what several features use belongs in shared/.",
      },
    ]),
  ),
  shared: {
    may: ["services", "i18n", "bridge.ts"],
    message: "shared/ sits below the features and pages: it imports services/, i18n/ and the bridge only.",
  },
  services: { may: ["bridge.ts"], message: "services/ wraps the bridge and imports nothing else of the interface." },
  i18n: { may: [], message: "The texts import nothing of the interface." },
  "bridge.ts": { may: [], message: "The bridge imports nothing of the interface." },
};

/** The entries of src/ above every layer. */
export const kTop = ["main.tsx", "app"];

/** The folders and files of src/ that kLayers constrains. */
export const kLayered = Object.keys(kLayers);

/**
 * Of a feature, the bridge is for its command wrappers alone: every file but the commands.ts at
 * the feature's root (in it and in its subfolders) is refused the bridge, however it is spelled.
 */
const bridgeZones = () =>
  Object.keys(kFeatures).map((feature) => ({
    target: [`src/${feature}/!(commands.ts)`, `src/${feature}/*/**/*`],
    from: "./src/bridge.ts",
    message: `A feature calls the backend through its commands.ts alone: import the wrapper from ${feature}/commands, not the bridge.`,
  }));

/** The zones of no-restricted-paths, as paths under the folder holding src/. */
const zones = () => [
  ...Object.entries(kLayers).map(([name, { may, message }]) => ({
    target: `src/${name}`,
    from: ".",
    except: ["node_modules", `src/${name}`, ...may.map((used) => `src/${used}`)].map((path) => `./${path}`),
    message,
  })),
  ...bridgeZones(),
];

/**
 * The lint of an interface tree whose root (the folder holding src/) is `root`; the tests lint
 * planted trees with it.
 */
export function interfaceLint(root) {
  return defineConfig([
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
    {
      files: ["src/**/*.{ts,tsx}"],
      plugins: { "import-x": importX },
      settings: {
        "import-x/extensions": [".ts", ".tsx", ".js"],
        "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
        // As the compiler and Vite resolve: extensionless and ".js" imports reach .ts/.tsx files.
        "import-x/resolver-next": [
          createNodeResolver({
            extensions: [".ts", ".tsx", ".js", ".json"],
            extensionAlias: { ".js": [".ts", ".tsx", ".js"] },
          }),
        ],
      },
      rules: {
        // An import the resolver cannot follow would pass the zones and the cycle check unseen.
        "import-x/no-unresolved": "error",
        "import-x/no-restricted-paths": ["error", { basePath: root, zones: zones() }],
        "import-x/no-cycle": ["error", { ignoreExternal: true }],
      },
    },
  ]);
}

export default interfaceLint(import.meta.dirname);
