import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// The shell serves dist/ from vorn://localhost/, so every address in the page must be an
// absolute path ("/assets/..."), and index.html must hold no inline script: the shell's
// content-security policy allows scripts only by the hashes of the two built script files.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // The polyfill would be one more piece of code the shell has to hash; WebKitGTK and
    // Chromium both preload modules natively.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
});
