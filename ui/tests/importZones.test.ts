// The import zones and the cycle check of eslint.config.js on a planted tree: every allowed
// import passes and every planted one fails at its line, whatever its spelling; and every
// folder of the real src/ holding code is under a zone.
import { mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { ESLint, type Linter } from "eslint";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const ui = resolve(__dirname, "..");

interface LintModule {
  interfaceLint: (root: string) => Linter.Config[];
  kTop: string[];
  kLayered: string[];
}
const loadLint = async () => (await import(pathToFileURL(join(ui, "eslint.config.js")).href)) as LintModule;

/** A tree that keeps the zones: each file of src/ with its imports. `start` may use `game`. */
const kGood: Record<string, string[]> = {
  "src/main.tsx": ["./app/AppRoot", "./pages/Home", "./bridge"],
  "src/app/AppRoot.tsx": ["../pages/Home", "./routes", "../game/board"],
  "src/app/routes.ts": [],
  "src/pages/Home.tsx": ["../app/routes", "./sub/Deep", "../game/board", "../shared/Box", "../services/commands", "../i18n"],
  "src/pages/sub/Deep.tsx": ["../../app/routes.js", "../../game/parts/row", "../../services/commands"],
  "src/game/board.ts": ["./parts/row", "../shared/Box", "../services/commands", "../i18n/en"],
  "src/game/parts/row.ts": ["../../services/commands", "../../shared/Box", "../../i18n"],
  "src/game/commands.ts": ["../bridge"],
  "src/start/dash.ts": ["../game/board"],
  "src/shared/Box.tsx": ["../services/commands", "../i18n", "../bridge"],
  "src/services/commands.ts": ["../bridge"],
  "src/i18n/index.ts": ["./en"],
  "src/i18n/en.ts": [],
  "src/bridge.ts": [],
  "tests/fake.ts": [],
};

interface Fault {
  name: string;
  file: string;
  /** The planted file's first line. */
  line: string;
  rule: string;
}

const imports = (from: string) => `import { x as y } from "${from}";`;

/** Each planted file, new to the good tree, holds one refused import on its first line. */
const kFaults: Fault[] = [
  { name: "a page in a subfolder imports app/", file: "src/pages/sub/Bad.tsx", line: imports("../../app/AppRoot"), rule: "no-restricted-paths" },
  { name: "a page imports the bridge", file: "src/pages/Bad.tsx", line: imports("../bridge"), rule: "no-restricted-paths" },
  {
    name: "a feature's component imports the bridge's invoke under another name",
    file: "src/game/Board.tsx",
    line: 'import { invoke as call } from "../bridge";',
    rule: "no-restricted-paths",
  },
  { name: "a feature's subfolder imports the bridge", file: "src/game/parts/bad.ts", line: imports("../../bridge.js"), rule: "no-restricted-paths" },
  { name: "a commands.ts of a feature's subfolder imports the bridge", file: "src/game/parts/commands.ts", line: imports("../../bridge"), rule: "no-restricted-paths" },
  { name: "a feature's subfolder imports a page", file: "src/game/parts/Bad.ts", line: imports("../../pages/Home"), rule: "no-restricted-paths" },
  { name: "a feature imports app/", file: "src/game/bad.ts", line: imports("../app/routes"), rule: "no-restricted-paths" },
  { name: "a feature imports one kFeatures does not name", file: "src/game/bad2.ts", line: imports("../start/dash"), rule: "no-restricted-paths" },
  { name: "a feature imports the entry", file: "src/start/bad.ts", line: imports("../main"), rule: "no-restricted-paths" },
  { name: "a feature imports out of src/", file: "src/start/bad2.ts", line: imports("../../tests/fake"), rule: "no-restricted-paths" },
  { name: "shared/ imports a feature", file: "src/shared/Bad.tsx", line: imports("../game/board"), rule: "no-restricted-paths" },
  { name: "services/ import shared/", file: "src/services/bad.ts", line: imports("../shared/Box"), rule: "no-restricted-paths" },
  { name: "the texts import services/", file: "src/i18n/bad.ts", line: imports("../services/commands"), rule: "no-restricted-paths" },
  { name: "a page spelled with .js", file: "src/game/bad3.ts", line: imports("../pages/Home.js"), rule: "no-restricted-paths" },
  { name: "a page by a path through another folder", file: "src/game/bad4.ts", line: imports("../i18n/../pages/Home"), rule: "no-restricted-paths" },
  { name: "a page imported lazily", file: "src/game/bad5.ts", line: 'export const page = () => import("../pages/Home");', rule: "no-restricted-paths" },
  { name: "a page re-exported", file: "src/game/bad6.ts", line: 'export * from "../pages/Home";', rule: "no-restricted-paths" },
  { name: "an import that resolves to no file", file: "src/game/bad7.ts", line: imports("../pages/Gone"), rule: "no-unresolved" },
  { name: "one side of a cycle", file: "src/game/cycleA.ts", line: imports("./cycleB"), rule: "no-cycle" },
  { name: "the other side of a cycle", file: "src/game/cycleB.ts", line: imports("./cycleA"), rule: "no-cycle" },
];

function plant(root: string, files: Record<string, string[]>) {
  for (const [file, from] of Object.entries(files)) {
    const full = join(root, file);
    mkdirSync(dirname(full), { recursive: true });
    writeFileSync(full, [...from.map(imports), "export const x = 1;", ""].join("\n"));
  }
}

describe("import zones", () => {
  let root = "";
  let results: ESLint.LintResult[] = [];
  const messagesOf = (file: string) => {
    const result = results.find((r) => r.filePath === join(root, file));
    if (!result) throw new Error(`${file} was not linted`);
    return result.messages;
  };

  beforeAll(async () => {
    root = mkdtempSync(join(tmpdir(), "vorn-zones-"));
    plant(root, kGood);
    for (const fault of kFaults) {
      writeFileSync(join(root, fault.file), [fault.line, "export const x = 1;", ""].join("\n"));
    }
    const { interfaceLint } = await loadLint();
    const eslint = new ESLint({ cwd: root, overrideConfigFile: true, overrideConfig: interfaceLint(root) });
    results = await eslint.lintFiles(["src"]);
  });
  afterAll(() => rmSync(root, { recursive: true, force: true }));

  it("lets every import of the good tree pass", () => {
    for (const file of Object.keys(kGood).filter((f) => f.startsWith("src/"))) {
      expect(messagesOf(file), file).toEqual([]);
    }
  });

  it.each(kFaults)("refuses $name", ({ file, rule }) => {
    const found = messagesOf(file).map((m) => ({ rule: m.ruleId, line: m.line }));
    expect(found).toContainEqual({ rule: `import-x/${rule}`, line: 1 });
  });

  it("covers every folder and file of the real src/ that holds code", async () => {
    const { kTop, kLayered } = await loadLint();
    const holdsCode = (path: string): boolean =>
      statSync(path).isDirectory()
        ? readdirSync(path).some((entry) => holdsCode(join(path, entry)))
        : /\.tsx?$/.test(path);
    const src = join(ui, "src");
    const unzoned = readdirSync(src).filter(
      (entry) => holdsCode(join(src, entry)) && !kTop.includes(entry) && !kLayered.includes(entry),
    );
    expect(unzoned).toEqual([]);
  });
});
