// Lint of the interface: the recommended JavaScript and TypeScript rules and the React hooks
// rules (exhaustive-deps as an error, so a missing dependency fails `npm test`).
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import tseslint from "typescript-eslint";

export default defineConfig([
  globalIgnores(["dist/", "test-results/", "node_modules/"]),
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    rules: {
      // useCommand(load, deps) takes its dependencies like useEffect does.
      "react-hooks/exhaustive-deps": ["error", { additionalHooks: "^useCommand$" }],
      // Unused names are the compiler's job (noUnusedLocals, noUnusedParameters), which also
      // honours the leading underscore.
      "@typescript-eslint/no-unused-vars": "off",
    },
  },
]);
