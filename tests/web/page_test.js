// Drives the try-it page in headless Chromium and checks BRIGHTBG's screen, output and exit status,
// and BRIGHTKP's trial beside a run without it.
"use strict";

const fs = require("fs");
const path = require("path");
// The page served from build/web and headless Chromium, as the rig drives them.
const { ROOT, SITE, serve_site, launch_browser } = require("../../rig/page/page.js");

// The page's palette, and the programs' messages from their sources, as tools/build-web
// generates them.
const { PC_PALETTE, nearest_colour } = require(path.join(SITE, "pc-palette.js"));
const { PROGRAM_MESSAGES, PROGRAM_NUMBERS, PLAIN_WORDS } = require(
  path.join(SITE, "program-names.js"));
const SHOTS = path.join(ROOT, "build", "web-test");
const CASE_TIMEOUT_MS = 120000;
// What the page sees of a trap in DOSBox-X's WebAssembly code.
const EMULATOR_CRASHES = ["unreachable", "null function or function signature mismatch"];

const FATAL = PROGRAM_MESSAGES.BRIGHTBG.NO_ADAPTER.replace("%d", PROGRAM_NUMBERS.ADAPTER_NONE)
  .trim();
const WARNING = PROGRAM_MESSAGES.BRIGHTBG.WARNING.trim();
const INSTALLED = PROGRAM_MESSAGES.BRIGHTKP.INSTALLED.trim();

// Colour numbers in PC_PALETTE.
const BLACK = 0, BLUE = 1, GREEN = 2, RED = 4;
const BRIGHT_BLUE = 9, BRIGHT_GREEN = 10, BRIGHT_RED = 12;

const TEXT_ROWS = 25;
const TEXT_COLUMNS = 80;
const SAMPLE_COLUMNS = 46;  // the shortest sample line, so these cells carry its background

// One row per case: the adapter picked on the page, how it is picked and run (mouse, or keyboard
// alone), the viewport width, the exit status, the messages that standard output must and must
// not hold, what "What BRIGHTBG detected" must say, and, where colours are checked, the
// background of each sample line in screen order, and whether the last three lines blink (the
// page must then show both blink phases: the drawn one has exactly those three rows lit more).
// A keeper row runs BRIGHTKP's trial instead: the backgrounds each of its two screens must show
// (with BRIGHTKP, bright; without, the same three dark ones, blinking), and what BRIGHTKP said.
// With crash set, the test makes the page meet an emulator crash as soon as the first attempt
// draws, and the page must start a fresh emulator at once, still show the right result, and
// say in its final status line that a fresh emulator ran.
const WIDE = 1280, PHONE = 390;
const VGA_BACKGROUNDS = [GREEN, BLUE, RED, BRIGHT_GREEN, BRIGHT_BLUE, BRIGHT_RED];
const BLINKING_BACKGROUNDS = [GREEN, BLUE, RED, GREEN, BLUE, RED];
const BLINKING_ROWS = 3;
const CASES = [
  { name: "VGA", adapter: "vga", via: "mouse", width: WIDE, status: 0,
    has: [], lacks: [FATAL, WARNING], detected: "A VGA,", backgrounds: VGA_BACKGROUNDS,
    blinks: false },
  { name: "MDA", adapter: "mda", via: "keyboard", width: WIDE, status: PROGRAM_NUMBERS.EXIT_NO_ADAPTER,
    has: [FATAL], lacks: [WARNING], detected: "No graphics adapter", backgrounds: null,
    blinks: false },
  { name: "Hercules", adapter: "hercules", via: "mouse", width: PHONE, status: 0,
    has: [WARNING], lacks: [FATAL], detected: PLAIN_WORDS.not_switched, backgrounds: null,
    blinks: true },
  { name: "VGA after an emulator crash", adapter: "vga", via: "mouse", width: WIDE, status: 0,
    has: [], lacks: [FATAL, WARNING], detected: "A VGA,", backgrounds: VGA_BACKGROUNDS,
    blinks: false, crash: "brightbg" },
  { name: "BRIGHTKP and a mode set, beside the same without it", keeper: true, width: WIDE,
    via: "mouse", with: VGA_BACKGROUNDS, without: BLINKING_BACKGROUNDS, said: INSTALLED },
  { name: "BRIGHTKP's trial after an emulator crash", keeper: true, width: PHONE,
    via: "mouse", with: VGA_BACKGROUNDS, without: BLINKING_BACKGROUNDS, said: INSTALLED,
    crash: "with" },
];
const VIEWPORT_HEIGHT = 900;
// From a crash to the first frame of the fresh emulator.
const RECOVERY_GOAL_MS = 3000;
const CRASH_WORDS = "The emulator crashed";
const FRESH_WORDS = "on a fresh emulator";  // the final status line after a retry
// On a phone a character of the 80-column screen is drawn at least this wide, and the status
// line and the result are this close to the screen.
const PHONE_CHARACTER_MIN_PX = 8;
const NEXT_TO_SCREEN_PX = 40;
// Loads of the page in the soak run that make test includes; tests/web/soak runs 50.
const SOAK_LOADS = Number(process.env.BRIGHTBG_SOAK_LOADS || "3");
const SOAK_ONLY = process.argv.includes("--soak-only");

// The downloads the page offers, in its order, and the build output each link must serve.
const DOWNLOADS = ["BRIGHTBG.COM", "BRIGHTKP.COM", "BRIGHTBG.ZIP", "BRIGHTBG.IMG"].map((name) => (
  { name, file: path.join(ROOT, "build", name) }));
const RADIO_STEPS_MAX = 16;  // more arrow presses than there are adapters

// The most frequent palette colour of each text row over the first SAMPLE_COLUMNS cells, for
// the rows where that colour is not black: the backgrounds of the sample lines, top to bottom.
function row_backgrounds(width, height, pixels) {
  const cell_w = width / TEXT_COLUMNS, cell_h = height / TEXT_ROWS;
  const found = [];
  for (let row = 0; row < TEXT_ROWS; row++) {
    const counts = new Array(PC_PALETTE.length).fill(0);
    for (let y = Math.floor(row * cell_h); y < Math.floor((row + 1) * cell_h); y++) {
      for (let x = 0; x < Math.floor(SAMPLE_COLUMNS * cell_w); x++) {
        const i = (y * width + x) * 4;
        counts[nearest_colour(pixels[i], pixels[i + 1], pixels[i + 2])]++;
      }
    }
    const colour = counts.indexOf(Math.max(...counts));
    if (colour !== BLACK) found.push(colour);
  }
  return found;
}

// Picks the adapter and presses Run with the mouse, or with the keyboard alone: arrow keys in
// the radio group, Tab to the button, Enter.
async function start_run(page, test, problems) {
  const choice = `input[name="adapter"][value="${test.adapter}"]`;
  if (test.via === "mouse") {
    await page.check(choice);
    await page.click("#run");
    return;
  }
  await page.focus('input[name="adapter"]:checked');
  for (let step = 0; step < RADIO_STEPS_MAX && !(await page.isChecked(choice)); step++) {
    await page.keyboard.press("ArrowRight");
  }
  if (!(await page.isChecked(choice))) problems.push("arrow keys did not reach " + test.adapter);
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement?.id);
  if (focused !== "run") problems.push(`Tab from the adapters focused "${focused}", not Run`);
  await page.keyboard.press("Enter");
}

// What a run of BRIGHTBG must show: its status, its output, what it found, the focus where the
// keyboard left it, the screen's colours, and where lines blink, both blink phases.
async function brightbg_problems(page, test) {
  const problems = [];
  if (test.via === "keyboard") {
    const focused = await page.evaluate(() => document.activeElement?.id);
    if (focused !== "run") problems.push(`after the run the focus is on "${focused}", not Run`);
  }

  const status = (await page.textContent("#result-status")).trim();
  const stdout = await page.textContent("#result-stdout");
  if (status !== String(test.status)) {
    problems.push(`exit status shown is "${status}", expected ${test.status}`);
  }
  for (const text of test.has) {
    if (!stdout.includes(text)) problems.push(`standard output lacks "${text}"`);
  }
  for (const text of test.lacks) {
    if (stdout.includes(text)) problems.push(`standard output holds "${text}"`);
  }
  const detected = await page.textContent("#result-detected");
  if (!detected.includes(test.detected)) {
    problems.push(`"What BRIGHTBG detected" says "${detected}", not "${test.detected}"`);
  }

  const screen = await canvas_pixels(page, "screen");
  const lit = screen.pixels.some((value, i) => i % 4 !== 3 && value !== 0);
  if (!lit) problems.push("the canvas shows nothing but black");
  if (test.backgrounds) {
    const found = row_backgrounds(screen.width, screen.height, screen.pixels);
    if (JSON.stringify(found) !== JSON.stringify(test.backgrounds)) {
      problems.push(`line backgrounds are colours [${found}], expected [${test.backgrounds}]`);
    }
  }
  const shown = await page.evaluate(() => !document.getElementById("phases").hidden);
  if (shown !== test.blinks) {
    problems.push(`the two blink phases are ${shown ? "" : "not "}shown`);
  } else if (test.blinks) {
    const more = lit_rows(await canvas_pixels(page, "phase-drawn")) -
      lit_rows(await canvas_pixels(page, "phase-hidden"));
    if (more !== BLINKING_ROWS) {
      problems.push(`the drawn phase has ${more} more lit rows than the hidden one, not ` +
        BLINKING_ROWS);
    }
  }
  return problems;
}

// What BRIGHTKP's trial must show: on the screen with BRIGHTKP its bright backgrounds and its
// message, on the one without the same lines' dark backgrounds, blinking.
async function keeper_problems(page, test) {
  const problems = [];
  for (const side of ["with", "without"]) {
    const screen = await canvas_pixels(page, "keeper-screen-" + side);
    const found = row_backgrounds(screen.width, screen.height, screen.pixels);
    if (JSON.stringify(found) !== JSON.stringify(test[side])) {
      problems.push(`${side} BRIGHTKP the line backgrounds are colours [${found}], expected ` +
        `[${test[side]}]`);
    }
    const said = await page.textContent("#keeper-said-" + side);
    if ((side === "with") !== said.includes(test.said)) {
      problems.push(`${side} BRIGHTKP "BRIGHTKP said" shows "${said}"`);
    }
    const backgrounds = await page.textContent("#keeper-backgrounds-" + side);
    const blinking = backgrounds.includes("blinking");
    if (blinking !== (side === "without")) {
      problems.push(`${side} BRIGHTKP the backgrounds are said as "${backgrounds}"`);
    }
  }
  return problems;
}

// A canvas of the page: its size and its RGBA pixels.
function canvas_pixels(page, id) {
  return page.evaluate((canvas_id) => {
    const canvas = document.getElementById(canvas_id);
    const image = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return { width: image.width, height: image.height, pixels: Array.from(image.data) };
  }, id);
}

// How many text rows hold any pixel that is not black.
function lit_rows(screen) {
  const cell_h = screen.height / TEXT_ROWS;
  let lit = 0;
  for (let row = 0; row < TEXT_ROWS; row++) {
    let any = false;
    for (let y = Math.floor(row * cell_h); y < Math.floor((row + 1) * cell_h) && !any; y++) {
      for (let x = 0; x < screen.width && !any; x++) {
        const i = (y * screen.width + x) * 4;
        any = screen.pixels[i] !== 0 || screen.pixels[i + 1] !== 0 || screen.pixels[i + 2] !== 0;
      }
    }
    if (any) lit++;
  }
  return lit;
}

async function run_case(browser, base, test) {
  const context = await browser.newContext({
    viewport: { width: test.width, height: VIEWPORT_HEIGHT },
  });
  const page = await context.newPage();
  const problems = [];
  const foreign = [];
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.origin === base.origin || url.protocol === "blob:" || url.protocol === "data:") {
      return route.continue();
    }
    foreign.push(url.href);
    return route.abort();
  });
  // DOSBox-X's WebAssembly now and then traps at start-up; the page starts a fresh emulator
  // then, so such a crash is only reported, as long as the run still comes out right.
  const crashes = [];
  page.on("pageerror", (error) => {
    if (EMULATOR_CRASHES.includes(error.message)) crashes.push(error.message);
    else problems.push("page error: " + error.message);
  });
  const downloads = [];
  page.on("requestfinished", (request) => {
    downloads.push(request.sizes().then((sizes) => sizes.responseBodySize, () => 0));
  });

  let recovery = null;
  try {
    await page.goto(base.href);
    if (test.keeper) await page.click("#keeper-run");
    else await start_run(page, test, problems);
    if (test.crash) recovery = await crash_and_recover(page, problems, test.crash);
    await page.waitForFunction(() => ["done", "failed"].includes(
      document.documentElement.dataset.run), null, { timeout: CASE_TIMEOUT_MS });
    const state = await page.evaluate(() => document.documentElement.dataset.run);
    const progress = await page.textContent(test.keeper ? "#keeper-progress" : "#progress");
    if (state !== "done") problems.push("run did not finish: " + progress);
    if (test.crash && !progress.includes(FRESH_WORDS)) {
      problems.push(`the final status "${progress}" does not say "${FRESH_WORDS}"`);
    }
    // The final status tells the visitor what the button now does, in the button's own words.
    const button = (await page.textContent(test.keeper ? "#keeper-run" : "#run")).trim();
    if (!progress.includes("Press " + button)) {
      problems.push(`the final status "${progress}" does not say "Press ${button}"`);
    }
    if (test.keeper) problems.push(...await keeper_problems(page, test));
    else problems.push(...await brightbg_problems(page, test));
    const page_width = await page.evaluate(() => document.documentElement.scrollWidth);
    if (page_width > test.width) {
      problems.push(`the page is ${page_width} px wide in a ${test.width} px viewport`);
    }
    problems.push(...await layout_problems(page, test.width));
    if (foreign.length) problems.push("requests to other hosts: " + foreign.join(", "));

    fs.mkdirSync(SHOTS, { recursive: true });
    const shot = test.name.toLowerCase().replace(/[^a-z0-9]+/g, "-") + ".png";
    await page.screenshot({ path: path.join(SHOTS, shot), fullPage: true });
  } catch (error) {
    problems.push(error.message.split("\n")[0]);
  } finally {
    await context.close();
  }
  const bytes = (await Promise.all(downloads)).reduce((sum, size) => sum + size, 0);
  return { problems, bytes, crashes, recovery };
}

// The page's record of its attempts (web/brightbg-web.js: run_log).
function run_log(page) {
  return page.evaluate(() => window.brightbg_run_log.slice());
}

// When each crash came: from the start of its attempt (the press of Run, for the first).
function crash_times(log) {
  return log.filter((e) => e.event === "crash").map((crash) => {
    const start = log.find((e) => e.event === "start" && e.run === crash.run &&
      e.attempt === crash.attempt);
    return start ? crash.ms - start.ms : null;
  });
}

// Each crash's recovery time: from the crash to the first frame of the next attempt.
function recoveries(log) {
  return log.filter((e) => e.event === "crash").map((crash) => {
    const next = log.find((e) => e.event === "output" && e.run === crash.run &&
      e.attempt === crash.attempt + 1);
    return next ? next.ms - crash.ms : null;
  });
}

// As soon as the first attempt of the run named (web/brightbg-web.js: run_log) draws, the page
// meets what an emulator crash looks like to it: an uncaught WebAssembly trap. It must say so
// in plain words and draw a fresh emulator's first frame within RECOVERY_GOAL_MS.
async function crash_and_recover(page, problems, run) {
  await page.waitForFunction((name) => window.brightbg_run_log.some((e) => e.event === "output" &&
    e.run === name), run, { timeout: CASE_TIMEOUT_MS });
  await page.evaluate(() => window.dispatchEvent(new ErrorEvent("error", {
    error: new WebAssembly.RuntimeError("unreachable"),
    message: "Uncaught RuntimeError: unreachable",
    cancelable: true,
  })));
  await page.waitForFunction((words) => [...document.querySelectorAll('[role="status"]')]
    .some((line) => line.textContent.includes(words)), CRASH_WORDS,
  { timeout: RECOVERY_GOAL_MS }).catch(() => {
    problems.push(`the status line did not say "${CRASH_WORDS}"`);
  });
  await page.waitForFunction((name) => window.brightbg_run_log.some((e) => e.event === "output" &&
    e.run === name && e.attempt === 2), run, { timeout: CASE_TIMEOUT_MS }).catch(() => {});
  const [ms] = recoveries(await run_log(page));
  if (ms == null) problems.push("no second attempt drew anything after the crash");
  else if (ms > RECOVERY_GOAL_MS) {
    problems.push(`the fresh emulator drew ${ms.toFixed(0)} ms after the crash, over ` +
      `${RECOVERY_GOAL_MS} ms`);
  }
  return ms;
}

// On a phone the screen is drawn at a readable size in a view that scrolls sideways; the status
// line and the result sit right above and below the screen at every width.
async function layout_problems(page, width) {
  const box = await page.evaluate(() => {
    const rect = (id) => document.querySelector(id).getBoundingClientRect();
    const view = document.querySelector(".screen-view");
    return { canvas: rect("#screen").toJSON(), view: rect(".screen-view").toJSON(),
      figure: rect("figure.screen").toJSON(),
      progress: rect("#progress").toJSON(), results: rect(".results").toJSON(),
      scrolls: view.scrollWidth > view.clientWidth };
  });
  const problems = [];
  if (width === PHONE) {
    const character = box.canvas.width / TEXT_COLUMNS;
    if (character < PHONE_CHARACTER_MIN_PX) {
      problems.push(`on a phone a character is ${character.toFixed(1)} px wide, under ` +
        `${PHONE_CHARACTER_MIN_PX}`);
    }
    if (!box.scrolls) problems.push("on a phone the screen's view does not scroll sideways");
  }
  if (box.view.top - box.progress.bottom > NEXT_TO_SCREEN_PX) {
    problems.push(`the status line is ${(box.view.top - box.progress.bottom).toFixed(0)} px ` +
      "above the screen");
  }
  if (box.results.top - box.figure.bottom > NEXT_TO_SCREEN_PX) {
    problems.push(`the result is ${(box.results.top - box.figure.bottom).toFixed(0)} px below ` +
      "the screen and its caption");
  }
  return problems;
}

// Loads the page `loads` times, each in a fresh browser context, runs VGA, and counts the
// emulator's own crashes and stalls and the time from each crash to the retry's first frame.
async function soak(browser, base, loads) {
  const problems = [];
  const crashes = [];
  let stalls = 0;
  for (let load = 1; load <= loads; load++) {
    const context = await browser.newContext({
      viewport: { width: WIDE, height: VIEWPORT_HEIGHT },
    });
    const page = await context.newPage();
    page.on("pageerror", (error) => {
      if (!EMULATOR_CRASHES.includes(error.message)) problems.push("page error: " + error.message);
    });
    try {
      await page.goto(base.href);
      await page.click("#run");
      await page.waitForFunction(() => ["done", "failed"].includes(
        document.documentElement.dataset.run), null, { timeout: CASE_TIMEOUT_MS });
      const log = await run_log(page);
      const came = crash_times(log);
      recoveries(log).forEach((ms, i) => crashes.push({ load, ms, after: came[i] }));
      stalls += log.filter((e) => e.event === "stall").length;
      const status = (await page.textContent("#result-status")).trim();
      if (status !== "0") problems.push(`load ${load}: exit status "${status}", not 0`);
    } catch (error) {
      problems.push(`load ${load}: ${error.message.split("\n")[0]}`);
    } finally {
      await context.close();
    }
  }
  const slow = crashes.filter((c) => c.ms == null || c.ms > RECOVERY_GOAL_MS);
  if (slow.length) {
    problems.push("recoveries over " + RECOVERY_GOAL_MS + " ms: " + slow.map((c) =>
      `load ${c.load}: ${c.ms == null ? "none" : c.ms.toFixed(0) + " ms"}`).join(", "));
  }
  const times = crashes.map((c) => c.ms).filter((ms) => ms != null);
  const came = crashes.map((c) => c.after).filter((ms) => ms != null);
  const summary = `${loads} loads, ${crashes.length} emulator crash(es)` +
    (came.length ? ` at ${came.map((ms) => ms.toFixed(0)).join(", ")} ms after the start of ` +
      "their run" : "") +
    (times.length ? `, recovered in ${times.map((ms) => ms.toFixed(0)).join(", ")} ms ` +
      `(longest ${Math.max(...times).toFixed(0)} ms)` : "") +
    `, ${stalls} stall(s)`;
  return { problems, summary };
}

const KILOBYTE = 1024;

// Whether a size as the page shows it, "1,978 bytes" or "152 KB" (kilobytes rounded up),
// stands for the given number of bytes.
function shown_size_fits(text, bytes) {
  const shown = /^([\d,]+) (bytes|KB)$/.exec(text.trim());
  if (!shown) return false;
  const number = Number(shown[1].replace(/,/g, ""));
  return shown[2] === "bytes" ? number === bytes : number === Math.ceil(bytes / KILOBYTE);
}

// Follows each download link of the page as a visitor would, and compares the file the browser
// saves and the size shown beside the link with the build's own file.
async function check_downloads(browser, base) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  try {
    await page.goto(base.href);
    const offered = await page.$$eval(".downloads li", (items) => items.map((item) => ({
      href: item.querySelector("a")?.getAttribute("href"),
      size: item.querySelector(".size")?.textContent ?? "",
    })));
    const names = offered.map((item) => item.href);
    if (JSON.stringify(names) !== JSON.stringify(DOWNLOADS.map((d) => d.name))) {
      problems.push(`the page offers [${names}], expected [${DOWNLOADS.map((d) => d.name)}]`);
    }
    for (const { name, file } of DOWNLOADS) {
      const item = offered.find((o) => o.href === name);
      if (!item) continue;
      const build = fs.readFileSync(file);
      if (!shown_size_fits(item.size, build.length)) {
        problems.push(`${name}: the page says "${item.size}", the build's file has ` +
          `${build.length} bytes`);
      }
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        page.click(`.downloads a[href="${name}"]`),
      ]);
      const saved = fs.readFileSync(await download.path());
      if (download.suggestedFilename() !== name) {
        problems.push(`${name}: the browser saves it as ${download.suggestedFilename()}`);
      }
      if (!saved.equals(build)) {
        problems.push(`${name}: the link serves ${saved.length} bytes that are not ` +
          `build/${name}`);
      }
    }
  } catch (error) {
    problems.push(error.message.split("\n")[0]);
  } finally {
    await context.close();
  }
  return problems;
}

async function main() {
  if (!fs.existsSync(path.join(SITE, "index.html"))) {
    throw new Error(SITE + " is missing; run make web");
  }
  const server = await serve_site();
  const base = new URL(`http://127.0.0.1:${server.address().port}/`);
  const browser = await launch_browser();

  let passed = 0, failed = 0;
  try {
    // With --soak-only, only the repeated loads run.
    const download_problems = SOAK_ONLY ? null : await check_downloads(browser, base);
    if (download_problems?.length === 0) {
      passed++;
      console.log(`PASS downloads (${DOWNLOADS.map((d) => d.name).join(", ")}: the build's ` +
        "bytes, sizes as shown)");
    } else if (download_problems) {
      failed++;
      console.log(`FAIL downloads: ${download_problems.join("; ")}`);
    }
    for (const test of (SOAK_ONLY ? [] : CASES)) {
      const { problems, bytes, crashes, recovery } = await run_case(browser, base, test);
      const retried = crashes.length ? `; the emulator crashed (${crashes.join(", ")}) and ` +
        "the page started it again" : "";
      const recovered = recovery != null ? `; a fresh emulator drew ${recovery.toFixed(0)} ms ` +
        "after the crash" : "";
      if (problems.length === 0) {
        passed++;
        console.log(`PASS ${test.name} (${test.via}, ${test.width} px wide; ` +
          `the page downloaded ${bytes} bytes${recovered}${retried})`);
      } else {
        failed++;
        console.log(`FAIL ${test.name}: ${problems.join("; ")}${retried}`);
      }
    }
    if (SOAK_LOADS > 0) {
      const { problems, summary } = await soak(browser, base, SOAK_LOADS);
      if (problems.length === 0) passed++;
      else failed++;
      console.log(`${problems.length ? "FAIL" : "PASS"} repeated loads: ${summary}` +
        (problems.length ? ": " + problems.join("; ") : ""));
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`screenshots in ${path.relative(ROOT, SHOTS)}/`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
}

main().catch((error) => {
  console.log("FAIL: " + error.message);
  console.log(`0 passed, ${CASES.length + 1} failed`);
  process.exitCode = 1;
});
