// Run by hand: `npx vitest run --config bench/vitest.config.ts` (after `npm run build`).
// Prints figures; asserts nothing about time.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    env: { TZ: "UTC" },
    testTimeout: 300000,
    hookTimeout: 60000,
  },
});
