// ESLint for the front end (`make lint` runs it; `make format` applies its
// automatic fixes). Type-aware rules are left out: they need the whole
// program per file and would make the lint stage several times slower.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import react from "eslint-plugin-react";
import reactHooks from "eslint-plugin-react-hooks";

export default tseslint.config(
  { ignores: ["node_modules/", "dist/", "public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx,js,mjs}"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "module",
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    plugins: { react, "react-hooks": reactHooks },
    settings: { react: { version: "19" } },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // `const { secret: _secret, ...rest } = form` is how a field is left out.
      "@typescript-eslint/no-unused-vars": ["error", { ignoreRestSiblings: true }],
      // A page adds its own state's fields to the application state by
      // declaration merging: `interface SectionStates extends PledgesState {}`
      // is that merge, not an empty type.
      "@typescript-eslint/no-empty-object-type": ["error", { allowInterfaces: "always" }],
      // A view's words come from its page's label table, in both languages;
      // a text written in the markup would show in English to a Spanish
      // reader. Punctuation and symbols between labels are not words, and
      // the product's name and mark read the same in both languages.
      "react/jsx-no-literals": [
        "error",
        {
          noStrings: false,
          ignoreProps: true,
          allowedStrings: ["·", "—", "–", ":", "(", ")", "/", "-", "+", "×", "…", ",", ".", "%", "*", "|", "→", "←", "Pennaroy", "✦"],
        },
      ],
    },
  },
  {
    // The scripts that run under Node.
    files: ["**/*.mjs", "vite.config.ts"],
    languageOptions: { globals: { process: "readonly", console: "readonly" } },
  },
  {
    // Tests build small views of their own to drive the real ones.
    files: ["**/tests/**", "**/*.test.{ts,tsx}", "testing/**"],
    rules: { "react/jsx-no-literals": "off" },
  },
);
