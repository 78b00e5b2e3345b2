// The shell embeds dist/ and allows scripts only by the hashes of the two script files, so the
// built page must keep this shape.
import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

const dist = resolve(__dirname, "../dist");

describe("built page", () => {
  const html = readFileSync(resolve(dist, "index.html"), "utf8");
  const assets = readdirSync(resolve(dist, "assets")).sort();

  it("holds one main script, one lazily loaded chunk and one stylesheet", () => {
    expect(assets.filter((f) => f.endsWith(".js"))).toEqual([
      expect.stringMatching(/^PatchPage-[\w-]+\.js$/),
      expect.stringMatching(/^index-[\w-]+\.js$/),
    ]);
    expect(assets.filter((f) => f.endsWith(".css"))).toEqual([expect.stringMatching(/^index-[\w-]+\.css$/)]);
    expect(readdirSync(resolve(dist, "brand"))).toEqual(["vorn-logo.png"]);
  });

  it("names them by absolute path, requested with crossorigin", () => {
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0][1]).toMatch(/type="module"/);
    expect(scripts[0][1]).toMatch(/\bcrossorigin\b/);
    expect(scripts[0][1]).toMatch(/src="\/assets\/index-[\w-]+\.js"/);
    expect(scripts[0][2].trim()).toBe("");
    const links = [...html.matchAll(/<link\b([^>]*)>/g)].map((m) => m[1]);
    expect(links).toHaveLength(1);
    expect(links[0]).toMatch(/rel="stylesheet"/);
    expect(links[0]).toMatch(/\bcrossorigin\b/);
    expect(links[0]).toMatch(/href="\/assets\/index-[\w-]+\.css"/);
  });

  it("is the page shell: no inline style, Chinese document, dark class, product title, empty root", () => {
    expect(html).not.toMatch(/<style\b|\sstyle=/);
    expect(html).toMatch(/<html lang="zh-CN" class="dark">/);
    expect(html).toMatch(/<meta charset="UTF-8"/);
    expect(html).toMatch(/<meta name="viewport" content="width=device-width, initial-scale=1.0"/);
    expect(html).toMatch(/<title>沃恩助手<\/title>/);
    expect(html.replace(/\s+/g, "")).toMatch(/<body><divid="root"><\/div><\/body>/);
  });
});

describe("patch notes chunk", () => {
  const assets = readdirSync(resolve(dist, "assets"));
  const read = (prefix: string) => readFileSync(resolve(dist, "assets", assets.find((f) => f.startsWith(prefix)) ?? ""), "utf8");

  it("carries the notes, which the main script does not", () => {
    expect(read("PatchPage-")).toContain("全局伤害修正规则");
    expect(read("index-")).not.toContain("全局伤害修正规则");
  });
});
