// The try-it page in headless Chromium, for the page test (tests/web/page_test.js) and for
// make screenshots alike: build/web served on an ephemeral localhost port, and Chromium from
// PATH. Run as a script, `node rig/page/page.js --shot PATH` runs BRIGHTBG on the page's VGA
// and saves the page as it then fills a 1280x900 viewport at PATH (tools/screenshots: the
// README's picture of the page).
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require("playwright-core");

const ROOT = path.resolve(__dirname, "..", "..");
const SITE = path.join(ROOT, "build", "web");
const SHOT_VIEWPORT = { width: 1280, height: 900 };
const SHOT_ADAPTER = "vga";
const RUN_TIMEOUT_MS = 120000;

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
};

// Serves build/web on an ephemeral localhost port.
function serve_site() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    const relative = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(SITE, relative);
    if (!file.startsWith(SITE + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    const type = CONTENT_TYPES[path.extname(file)] || "application/octet-stream";
    response.writeHead(200, { "Content-Type": type });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

function chromium_on_path() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  throw new Error("chromium is not on PATH");
}

// Headless Chromium without its background traffic (and, as root, without its sandbox).
function launch_browser() {
  const as_root = process.getuid?.() === 0;
  return chromium.launch({
    executablePath: chromium_on_path(),
    headless: true,
    chromiumSandbox: !as_root,
    args: [
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-gpu",
      "--disable-quic",
      ...(as_root ? ["--no-sandbox"] : []),
    ],
  });
}

// The page after a run on SHOT_ADAPTER, saved at shot.
async function page_shot(shot) {
  if (!fs.existsSync(path.join(SITE, "index.html"))) {
    throw new Error(SITE + " is missing; run make web");
  }
  const server = await serve_site();
  const browser = await launch_browser();
  try {
    const page = await browser.newPage({ viewport: SHOT_VIEWPORT });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.check(`input[name="adapter"][value="${SHOT_ADAPTER}"]`);
    await page.click("#run");
    await page.waitForFunction(() => ["done", "failed"].includes(
      document.documentElement.dataset.run), null, { timeout: RUN_TIMEOUT_MS });
    const state = await page.evaluate(() => document.documentElement.dataset.run);
    if (state !== "done") throw new Error("the run did not finish: " + state);
    await page.screenshot({ path: shot });
  } finally {
    await browser.close();
    server.close();
  }
}

module.exports = { ROOT, SITE, serve_site, launch_browser };

if (require.main === module) {
  const at = process.argv.indexOf("--shot");
  if (at < 0 || !process.argv[at + 1]) {
    console.error("usage: node rig/page/page.js --shot PATH");
    process.exitCode = 2;
  } else {
    page_shot(process.argv[at + 1]).catch((error) => {
      console.error("page: " + error.message);
      process.exitCode = 1;
    });
  }
}
