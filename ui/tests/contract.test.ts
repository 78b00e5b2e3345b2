// The interface's half of the contract with the command table: the command names and argument
// keys of every wrapper file (src/services/commands.ts and each feature's commands.ts), with a
// sample value of each key's type, written to tests/contract/commands.json, which the C++ tests
// run against the real handlers (tests/contract/command_keys_test.cpp). The file must match
// the wrappers; VORN_UPDATE_FIXTURES=1 rewrites it.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { fixtureReplies } from "./support/scriptedBridge";

const kSrc = resolve(__dirname, "../src");
const kContractFile = resolve(__dirname, "contract/commands.json");

/** src/services/commands.ts and every feature folder's commands.ts. */
const wrapperFiles = () =>
  readdirSync(kSrc, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => resolve(kSrc, entry.name, "commands.ts"))
    .filter((file) => existsSync(file));

/** Every source file of src/ that calls the bridge's invoke or imports it, under any name. */
const invokingFiles = () =>
  readdirSync(kSrc, { recursive: true, encoding: "utf8" })
    .filter((name) => /\.tsx?$/.test(name) && name !== "bridge.ts")
    .map((name) => resolve(kSrc, name))
    .filter((file) => {
      const text = readFileSync(file, "utf8");
      return /\binvoke\s*[<(]/.test(text) || /import\s*\{[^}]*\binvoke\b[^}]*\}\s*from\s*["'][^"']*\bbridge\b/.test(text);
    });

type Sample = number | string | boolean | Record<string, never>;

// 1, "x", true, or {} for a record; an optional key samples its defined type.
function sampleOf(type: ts.Type, checker: ts.TypeChecker): Sample {
  const defined = checker.getNonNullableType(type);
  const flags = defined.getFlags();
  if (flags & ts.TypeFlags.NumberLike) return 1;
  if (flags & ts.TypeFlags.StringLike) return "x";
  if (flags & ts.TypeFlags.BooleanLike) return true;
  return {};
}

interface Wrapped {
  name: string;
  args: Record<string, Sample>;
}

function wrappedCommands(): Wrapped[] {
  const files = wrapperFiles();
  const program = ts.createProgram(files, {
    target: ts.ScriptTarget.ES2022,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler,
    strict: true,
    noEmit: true,
  });
  const checker = program.getTypeChecker();
  const out: Wrapped[] = [];
  const visit = (node: ts.Node, source: ts.SourceFile) => {
    // The calls are found by the name invoke, so a wrapper file must not import it as another.
    if (ts.isImportSpecifier(node) && node.propertyName?.getText(source) === "invoke" && node.name.text !== "invoke") {
      throw new Error(`invoke imported as ${node.name.text}: ${source.fileName}`);
    }
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "invoke") {
      const [name, args] = node.arguments;
      if (!name || !ts.isStringLiteral(name)) throw new Error(`invoke without a literal command name: ${node.getText(source)}`);
      const sample: Record<string, Sample> = {};
      if (args) {
        for (const key of checker.getTypeAtLocation(args).getProperties())
          sample[key.getName()] = sampleOf(checker.getTypeOfSymbolAtLocation(key, args), checker);
      }
      out.push({ name: name.text, args: sample });
    }
    ts.forEachChild(node, (child) => visit(child, source));
  };
  for (const file of files) {
    const source = program.getSourceFile(file);
    if (!source) throw new Error(`cannot read ${file}`);
    visit(source, source);
  }
  return out.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

describe("interface contract", () => {
  it("commands.json lists every wrapper's command and argument keys", () => {
    const commands = wrappedCommands();
    expect(new Set(commands.map((c) => c.name)).size).toBe(commands.length);
    const text = JSON.stringify({ commands }, null, 2) + "\n";
    if (process.env.VORN_UPDATE_FIXTURES === "1") writeFileSync(kContractFile, text);
    expect(readFileSync(kContractFile, "utf8"), "rerun with VORN_UPDATE_FIXTURES=1 to rewrite commands.json").toBe(text);
  });

  it("calls the backend only from the wrapper files the contract reads", () => {
    expect(invokingFiles().sort()).toEqual(wrapperFiles().sort());
  });

  it("the reply fixtures answer commands the interface wraps", () => {
    const wrapped = new Set(wrappedCommands().map((c) => c.name));
    const replies = Object.keys(fixtureReplies());
    expect(replies.length).toBeGreaterThan(0);
    expect(replies.filter((cmd) => !wrapped.has(cmd))).toEqual([]);
  });
});
