import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import { augmentAssets } from "./build/augmentAssets";

const here = (path: string) => fileURLToPath(new URL(path, import.meta.url));

// The shell serves dist/ from vorn://localhost/, so every address in the page must be an
// absolute path ("/assets/..."), and index.html must hold no inline script or style: the
// shell's content-security policy allows no inline script.
export default defineConfig({
  base: "/",
  plugins: [
    react(),
    tailwindcss(),
    augmentAssets({ catalogFile: here("./src/mayhem/augments.json"), publicDir: here("./public") }),
  ],
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // WebKitGTK and Chromium preload modules natively; the polyfill would only add code.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
});
