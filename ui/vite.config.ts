import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { augmentAssets } from "./build/augmentAssets";

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The shell serves dist/ from vorn://localhost/, so every address in the page must be an
// absolute path ("/assets/..."), and index.html must hold no inline script or style: the
// shell's content-security policy allows no inline script.
// The minifier (Lightning CSS) writes a breakpoint named once in shared/breakpoints.css
// (`@custom-media`) out as its media query wherever a stylesheet uses it; the dev server, which
// does not minify, has Lightning CSS read each stylesheet for the same.
const lightningcss = { drafts: { customMedia: true } };

export default defineConfig(({ command }) => ({
  base: "/",
  plugins: [
    react(),
    tailwindcss(),
    augmentAssets({ catalogFile: here("./src/mayhem/augments.json"), publicDir: here("./public") }),
  ],
  css: command === "serve" ? { transformer: "lightningcss" as const, lightningcss } : { lightningcss },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // WebKitGTK and Chromium preload modules natively; the polyfill would only add code.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
}));
