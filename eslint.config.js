// ESLint over the page's scripts and the JavaScript tests (tools/lint): the recommended rules,
// with the globals each one runs among.
"use strict";

const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
  js.configs.recommended,
  {
    // The page's scripts: plain browser scripts sharing one global scope, pc-palette.js (which
    // Node loads as a module too) before brightbg-web.js, and the emulator's loader before both.
    files: ["web/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser, module: "readonly" } },
  },
  {
    // Its palette stands ahead of it in the page (tools/palette-js).
    files: ["web/pc-palette.js"],
    languageOptions: { globals: { PC_PALETTE: "readonly" } },
  },
  {
    files: ["web/brightbg-web.js"],
    languageOptions: {
      globals: { PC_PALETTE: "readonly", nearest_colour: "readonly", emulators: "readonly",
        // The programs' messages and numbers stand ahead of it too (tools/program-names-js).
        PROGRAM_MESSAGES: "readonly", PROGRAM_NUMBERS: "readonly", PLAIN_WORDS: "readonly" },
    },
  },
  {
    // Node scripts; the page callbacks of the rig and the page test run in the browser.
    files: ["tests/web/*.js", "rig/emulators/*.js", "rig/page/*.js", "eslint.config.js"],
    languageOptions: { sourceType: "commonjs", globals: { ...globals.node } },
  },
  {
    files: ["tests/web/*.js", "rig/page/*.js"],
    languageOptions: { globals: { ...globals.browser } },
  },
];
