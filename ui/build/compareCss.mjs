// Compares two built stylesheets rule by rule: `node build/compareCss.mjs BEFORE.css AFTER.css [SRC]`.
// A rule is its text with the at-rules around it (@layer, @media, @supports); a @keyframes or
// @font-face block counts as one rule. Prints the rules only one side has, the rules whose
// place in the cascade moved (the rules off a longest common order), and of those the pairs
// that changed order and could decide the same property of one element (a shared class, or a
// selector without a class, with a shared property, in the same layer). Exit status 0 when both
// sides hold the same rules in the same order, 1 otherwise.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const kGroupRules = /^@(media|supports|layer|container|scope|starting-style)\b/;

/** The index just past the block or statement that starts at `i` (a '{' or a string). */
function skipString(css, i) {
  const quote = css[i];
  for (i++; i < css.length && css[i] !== quote; i++) if (css[i] === "\\") i++;
  return i + 1;
}

function matchingClose(css, open) {
  let depth = 0;
  for (let i = open; i < css.length; ) {
    const c = css[i];
    if (c === '"' || c === "'") i = skipString(css, i);
    else if (c === "/" && css[i + 1] === "*") i = css.indexOf("*/", i + 2) + 2;
    else {
      if (c === "{") depth++;
      else if (c === "}" && --depth === 0) return i;
      i++;
    }
  }
  throw new Error(`unclosed block at ${open}`);
}

/** The rules of `css` in source order, each with the group rules around it. */
export function rulesOf(css, context = []) {
  const out = [];
  let i = 0;
  while (i < css.length) {
    while (i < css.length && /\s/.test(css[i])) i++;
    if (i >= css.length) break;
    if (css.startsWith("/*", i)) {
      i = css.indexOf("*/", i + 2) + 2;
      continue;
    }
    let j = i;
    while (j < css.length && css[j] !== "{" && css[j] !== ";") j = css[j] === '"' || css[j] === "'" ? skipString(css, j) : j + 1;
    const prelude = css.slice(i, j).trim();
    if (css[j] === ";" || j >= css.length) {
      out.push({ context, text: `${prelude};` });
      i = j + 1;
      continue;
    }
    const close = matchingClose(css, j);
    const body = css.slice(j + 1, close);
    if (kGroupRules.test(prelude)) out.push(...rulesOf(body, [...context, prelude]));
    else out.push({ context, text: `${prelude}{${body}}` });
    i = close + 1;
  }
  return out;
}

const keyOf = (rule) => [...rule.context, rule.text].join(" ⟩ ");

/** Indices into `a` and `b` of one longest common subsequence of the two key lists. */
function commonOrder(a, b) {
  const n = a.length;
  const m = b.length;
  const width = m + 1;
  const table = new Uint16Array((n + 1) * width);
  for (let x = n - 1; x >= 0; x--)
    for (let y = m - 1; y >= 0; y--)
      table[x * width + y] = a[x] === b[y] ? table[(x + 1) * width + y + 1] + 1 : Math.max(table[(x + 1) * width + y], table[x * width + y + 1]);
  const inA = new Set();
  const inB = new Set();
  for (let x = 0, y = 0; x < n && y < m; ) {
    if (a[x] === b[y]) {
      inA.add(x++);
      inB.add(y++);
    } else if (table[(x + 1) * width + y] >= table[x * width + y + 1]) x++;
    else y++;
  }
  return { inA, inB };
}

function properties(rule) {
  const body = rule.text.slice(rule.text.indexOf("{") + 1, -1);
  return new Set(body.split(";").map((d) => d.slice(0, d.indexOf(":")).trim()).filter(Boolean));
}

/** A selector's specificity as one number (ids, then classes, attributes and pseudo-classes, then types). */
function specificity(selector) {
  const ids = (selector.match(/#[\w-]+/g) ?? []).length;
  const classes = (selector.match(/\.[\w-]+|\[[^\]]*\]|(?<!:):(?!not|is|where|has)[\w-]+/g) ?? []).length;
  const types = (selector.replace(/\[[^\]]*\]|\([^)]*\)/g, "").match(/(^|[\s>+~(])[a-z][\w-]*|::[\w-]+/gi) ?? []).length;
  return ids * 10000 + classes * 100 + types;
}

/**
 * The classes that name a component: those that begin a compound somewhere (".chip",
 * ".aux-toggle"). A class only ever written after another part of a compound (".active" in
 * "button.active") is a state any component may take, and tells no component apart.
 */
let components = new Set();
function collectComponents(rules) {
  components = new Set();
  for (const rule of rules) {
    const selector = rule.text.slice(0, rule.text.indexOf("{"));
    for (const m of selector.matchAll(/(^|[\s>+~,(])\.([\w-]+)/g)) components.add(`.${m[2]}`);
  }
}

/**
 * The pairs of classes one element of the interface may carry at once: the classes written in
 * one string or template of a component's source (`page ranked-rift-page`).
 */
let together = new Set();
function collectTogether(srcDir) {
  together = new Set();
  for (const name of readdirSync(srcDir, { recursive: true, encoding: "utf8" })) {
    if (!/\.tsx?$/.test(name)) continue;
    const source = readFileSync(join(srcDir, name), "utf8");
    for (const m of source.matchAll(/"([^"\n]*)"|`([^`]*)`/g)) {
      const words = (m[1] ?? m[2]).split(/[^\w-]+/).filter((w) => components.has(`.${w}`));
      for (const a of words) for (const b of words) together.add(`.${a} .${b}`);
    }
  }
}

/** Each selector of the rule: the component classes, the type and the specificity of its subject (the last compound). */
function subjects(rule) {
  const selector = rule.text.slice(0, rule.text.indexOf("{"));
  if (selector.startsWith("@")) return [];
  return selector.split(",").map((s) => {
    const last = s.trim().split(/[\s>+~]+/).pop() ?? "";
    return {
      classes: new Set((last.match(/\.[\w-]+/g) ?? []).filter((c) => components.has(c))),
      within: new Set((s.match(/\.[\w-]+/g) ?? []).filter((c) => components.has(c))),
      type: /^[a-z][\w-]*/i.exec(last)?.[0] ?? "*",
      // A pseudo-element is a box of its own: it meets only the same pseudo-element.
      pseudo: /::?(-webkit-[\w-]+|before|after|placeholder|backdrop|selection|marker|file-selector-button)\b/.exec(last)?.[1] ?? "",
      weight: specificity(s.trim()),
    };
  });
}

/**
 * True when the two rules could set one property of one element with equal weight, so that
 * their order decides: the same layer, a shared property, and a pair of selectors of equal
 * specificity whose subjects share a component class or carry classes the sources write
 * together on one element, or, where a subject names no class, that end in one type inside a
 * shared component (or anywhere).
 */
function mayMeet(a, b) {
  if (a.context.find((c) => c.startsWith("@layer")) !== b.context.find((c) => c.startsWith("@layer"))) return false;
  const pa = properties(a);
  if (![...properties(b)].some((p) => pa.has(p))) return false;
  const sa = subjects(a);
  const sb = subjects(b);
  return sa.some((x) =>
    sb.some((y) => {
      if (x.weight !== y.weight || x.pseudo !== y.pseudo) return false;
      if ([...x.classes].some((c) => y.classes.has(c))) return true;
      if (x.classes.size > 0 && y.classes.size > 0)
        return [...x.classes].every((a) => [...y.classes].every((b) => together.has(`${a} ${b}`)));
      // A subject named by its type alone ("span"): inside which components.
      if (x.type !== y.type && x.type !== "*" && y.type !== "*") return false;
      return x.within.size === 0 || y.within.size === 0 || [...x.within].some((c) => y.within.has(c));
    }),
  );
}

export function compare(beforeCss, afterCss, srcDir) {
  const before = rulesOf(beforeCss);
  const after = rulesOf(afterCss);
  collectComponents([...before, ...after]);
  collectTogether(srcDir);
  // Keys with their occurrence number, so a rule written twice is two rules.
  const numbered = (rules) => {
    const seen = new Map();
    return rules.map((r) => {
      const k = keyOf(r);
      const n = (seen.get(k) ?? 0) + 1;
      seen.set(k, n);
      return `${k} #${n}`;
    });
  };
  const kb = numbered(before);
  const ka = numbered(after);
  const inAfter = new Set(ka);
  const inBefore = new Set(kb);
  const onlyBefore = kb.filter((k) => !inAfter.has(k));
  const onlyAfter = ka.filter((k) => !inBefore.has(k));
  const sharedB = kb.filter((k) => inAfter.has(k));
  const sharedA = ka.filter((k) => inBefore.has(k));
  const { inA } = commonOrder(sharedB, sharedA);
  const moved = sharedB.filter((_, i) => !inA.has(i));
  const posB = new Map(kb.map((k, i) => [k, i]));
  const posA = new Map(ka.map((k, i) => [k, i]));
  const ruleOf = new Map(kb.map((k, i) => [k, before[i]]));
  const conflicts = [];
  for (const m of moved) {
    for (const r of sharedB) {
      if (r === m) continue;
      const flipped = Math.sign(posB.get(m) - posB.get(r)) !== Math.sign(posA.get(m) - posA.get(r));
      if (flipped && mayMeet(ruleOf.get(m), ruleOf.get(r))) conflicts.push([m, r]);
    }
  }
  return { rules: [before.length, after.length], onlyBefore, onlyAfter, moved, conflicts };
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [beforeFile, afterFile, srcDir = join(dirname(fileURLToPath(import.meta.url)), "../src")] = process.argv.slice(2);
  const result = compare(readFileSync(beforeFile, "utf8"), readFileSync(afterFile, "utf8"), srcDir);
  console.log(`rules: ${result.rules[0]} before, ${result.rules[1]} after`);
  for (const [title, list] of [
    ["only before", result.onlyBefore],
    ["only after", result.onlyAfter],
    ["moved", result.moved],
  ]) {
    console.log(`${title}: ${list.length}`);
    for (const k of list) console.log(`  ${k}`);
  }
  console.log(`order changes that may decide one property of one element: ${result.conflicts.length}`);
  for (const [m, r] of result.conflicts) console.log(`  ${m}\n    against ${r}`);
  process.exit(result.onlyBefore.length + result.onlyAfter.length + result.moved.length === 0 ? 0 : 1);
}
