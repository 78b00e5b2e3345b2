import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*.test.ts", "tests/**/*.test.tsx"],
    environment: "node",
    // Dates in the formatter tables are written for UTC.
    env: { TZ: "UTC" },
    testTimeout: 30000,
    hookTimeout: 60000,
    // The page tests share one browser per file; files run one at a time so that CI machines
    // with few cores do not start several Chromium instances at once.
    fileParallelism: false,
  },
});
