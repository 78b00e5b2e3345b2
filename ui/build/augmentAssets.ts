// Build step for the augment catalog (src/mayhem/augments.json): checks the file, so a broken
// catalog fails `vite build`, and writes a placeholder icon for every record that has no
// supplied picture under public/ (a supplied file wins). The placeholders are our own: a frame
// in the rarity's colour around a mark derived from the id, 64 x 64 RGBA, made with node's zlib.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import type { Plugin } from "vite";

export const kIconSize = 64;

const kRarityNames: Record<string, string> = { kPrismatic: "棱彩", kGold: "黄金", kSilver: "白银" };

// The icon-row border colours of the stylesheet, per rarity.
const kRarityColours: Record<string, [number, number, number]> = {
  kPrismatic: [0xba, 0x7c, 0xec],
  kGold: [0xe3, 0xbe, 0x62],
  kSilver: [0xb8, 0xc5, 0xd1],
};
const kDefaultColour: [number, number, number] = [0xdb, 0xbe, 0x77];
const kFill: [number, number, number] = [0x11, 0x1a, 0x24];

export const iconPath = (id: number) => `/assets/aram-mayhem/augments/${id}.png`;

const chars = (text: string) => [...text].length;

/** Every rule a catalog record breaks, as "record N: ..." lines; empty for a sound catalog. */
export function checkAugmentCatalog(value: unknown): string[] {
  if (!Array.isArray(value)) return ["the catalog is not a JSON array"];
  const problems: string[] = [];
  let lastId = -Infinity;
  value.forEach((record: unknown, i) => {
    const where = `record ${i}`;
    if (record === null || typeof record !== "object" || Array.isArray(record)) {
      problems.push(`${where}: not an object`);
      return;
    }
    const r = record as Record<string, unknown>;
    const id = r.id;
    if (typeof id !== "number" || !Number.isSafeInteger(id) || id <= 0) {
      problems.push(`${where}: id must be a whole number above 0`);
      return;
    }
    if (id <= lastId) problems.push(`${where}: id ${id} is not above the previous id ${lastId}`);
    lastId = Math.max(lastId, id);
    for (const key of ["apiName", "name", "rarity", "rarityName", "availability", "description", "icon"]) {
      if (typeof r[key] !== "string") problems.push(`${where} (id ${id}): ${key} must be a text`);
    }
    if (typeof r.apiName === "string" && r.apiName.trim() === "") problems.push(`${where} (id ${id}): apiName is empty`);
    if (typeof r.name === "string" && (chars(r.name) < 1 || chars(r.name) > 10)) {
      problems.push(`${where} (id ${id}): name must have 1 to 10 characters`);
    }
    if (typeof r.rarity === "string") {
      const want = kRarityNames[r.rarity];
      if (!want) problems.push(`${where} (id ${id}): rarity must be kPrismatic, kGold or kSilver`);
      else if (r.rarityName !== want) problems.push(`${where} (id ${id}): rarityName of ${r.rarity} must be ${want}`);
    }
    if (r.availability !== "active" && r.availability !== "removed") {
      problems.push(`${where} (id ${id}): availability must be active or removed`);
    }
    if (typeof r.description === "string" && r.description !== "") {
      const n = chars(r.description);
      if (n < 9 || n > 97) problems.push(`${where} (id ${id}): description must be empty or have 9 to 97 characters`);
    }
    if (typeof r.icon === "string" && r.icon !== iconPath(id)) {
      problems.push(`${where} (id ${id}): icon must be ${iconPath(id)}`);
    }
  });
  return problems;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A 5 x 5 mirrored pattern of the id's bits (columns 3 and 4 mirror 1 and 0); never empty. */
export function markCells(id: number): boolean[][] {
  let h = Math.imul(id ^ 0x9e3779b9, 0x85ebca6b) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  const cells = Array.from({ length: 5 }, (_, row) =>
    Array.from({ length: 5 }, (_, col) => ((h >>> (row * 3 + Math.min(col, 4 - col))) & 1) === 1),
  );
  if (cells.every((row) => row.every((c) => !c))) cells[2][2] = true;
  return cells;
}

/** The placeholder PNG of one augment: transparent corners, frame and mark in the rarity's colour. */
export function augmentIconPng(id: number, rarity: string): Buffer {
  const size = kIconSize;
  const colour = kRarityColours[rarity] ?? kDefaultColour;
  const cells = markCells(id);
  const radius = 10;
  const frame = 4;
  const cell = 8;
  const markStart = (size - 5 * cell) / 2;
  const raw = Buffer.alloc(size * (1 + size * 4));
  for (let y = 0; y < size; y++) {
    const row = y * (1 + size * 4);
    raw[row] = 0; // filter: none
    for (let x = 0; x < size; x++) {
      // Distance outside the rounded corner's circle decides transparency.
      const cx = Math.min(Math.max(x + 0.5, radius), size - radius);
      const cy = Math.min(Math.max(y + 0.5, radius), size - radius);
      const outside = Math.hypot(x + 0.5 - cx, y + 0.5 - cy) > radius;
      const edge = Math.min(x, y, size - 1 - x, size - 1 - y) < frame;
      const mx = Math.floor((x - markStart) / cell);
      const my = Math.floor((y - markStart) / cell);
      const inMark = mx >= 0 && mx < 5 && my >= 0 && my < 5 && cells[my][mx];
      let rgba: [number, number, number, number];
      if (outside) rgba = [0, 0, 0, 0];
      else if (edge) rgba = [...colour, 255];
      else if (inMark) rgba = [...colour, 217];
      else rgba = [...kFill, 255];
      raw.set(rgba, row + 1 + x * 4);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, deflate, adaptive filters, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

export interface AugmentAssetsOptions {
  catalogFile: string;
  publicDir: string;
}

export function augmentAssets({ catalogFile, publicDir }: AugmentAssetsOptions): Plugin {
  let records: { id: number; rarity: string }[] = [];
  return {
    name: "vorn-augment-assets",
    apply: "build",
    buildStart() {
      this.addWatchFile(catalogFile);
      let value: unknown;
      try {
        value = JSON.parse(readFileSync(catalogFile, "utf8"));
      } catch (failure) {
        this.error(`augment catalog ${catalogFile} is not JSON: ${String(failure)}`);
      }
      const problems = checkAugmentCatalog(value);
      if (problems.length > 0) this.error(`augment catalog ${catalogFile} is broken:\n${problems.join("\n")}`);
      records = value as { id: number; rarity: string }[];
    },
    generateBundle() {
      for (const { id, rarity } of records) {
        const fileName = iconPath(id).slice(1);
        if (existsSync(join(publicDir, fileName))) continue;
        this.emitFile({ type: "asset", fileName, source: augmentIconPng(id, rarity) });
      }
    },
  };
}
