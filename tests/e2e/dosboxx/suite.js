// Runs every DOSBox-X case in parallel, each in a Node process of its own, checks and reports it.
// Usage: node suite.js [CASE-NAME...]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const { CASES, SAMPLE_LINES, CELL } = require("./cases");
const pixels = require("./pixels");

const ROOT = path.join(__dirname, "../../..");
const BUILD = path.join(ROOT, "build");
const WORK = path.join(BUILD, "dosboxx/runs");
const FAILED = path.join(BUILD, "dosboxx/failed");  // screenshots of failed cases
const LIMIT_MS = Number(process.env.DOSBOXX_LIMIT_MS || 10000);  // per run, wall clock
// The emulator's own crashes, which say nothing about the program: the first comes now and then
// in DOS's file close at exit after a redirection, the second was seen at start-up in a browser.
const CRASHES = [
  "RuntimeError: null function or function signature mismatch",
  "RuntimeError: unreachable",
];
const RETRIES = 2;
const STATUS_PROBES = 10;  // "if errorlevel 0..10" lines; 10 reads as "10 or more"

const HARNESS = path.join(BUILD, "HARNESS.COM");
const PROGRAMS = {
  "BRIGHTBG.COM": path.join(BUILD, "BRIGHTBG.COM"),
  noguard: path.join(BUILD, "dosboxx/noguard.com"),
  noswitch: path.join(BUILD, "dosboxx/noswitch.com"),
};

// Sets video mode 3, which clears the screen and homes the cursor: mov ax,0003h; int 10h;
// int 20h. (The shell's CLS can crash the emulator on machine=ega.)
const MODE3_COM = Buffer.from([0xb8, 0x03, 0x00, 0xcd, 0x10, 0xcd, 0x20]);

function autoexec(c) {
  const lines = [];
  if (c.expect.pixels) lines.push("MODE3.COM");
  const redirect = { file: " > OUT.TXT", nul: " > NUL", console: "" }[c.stdout];
  lines.push(`BRIGHTBG.COM${redirect}`);
  // A redirection on an "if" line happens even when the test is false, so each threshold gets
  // a file of its own and only its contents count.
  for (let n = 0; n <= STATUS_PROBES; n++) lines.push(`if errorlevel ${n} echo ${n} > RC${n}.TXT`);
  return lines;
}

// The DOSBox runner's side of a harness case, through compare.py.
function python(command, request) {
  const run = spawnSync("python3", [path.join(__dirname, "compare.py"), command],
                        { input: JSON.stringify(request), encoding: "utf8" });
  if (run.status !== 0) {
    throw new Error(`compare.py ${command}: ${(run.stderr || "").trim() || run.status}`);
  }
  return JSON.parse(run.stdout);
}

// The session a case needs: machine, CPU, files and the autoexec lines that run it.
function sessionFor(c) {
  if (c.harness) {
    const planned = python("plan", { case: c });
    return {
      machine: planned.machine,
      files: [{ name: "BRIGHTBG.COM", host: PROGRAMS[c.program || "BRIGHTBG.COM"] },
              { name: "HARNESS.COM", host: HARNESS }],
      autoexec: planned.autoexec,
    };
  }
  return {
    machine: c.machine,
    cputype: c.cputype,
    files: [{ name: "BRIGHTBG.COM", host: PROGRAMS[c.program] },
            { name: "MODE3.COM", base64: MODE3_COM.toString("base64") }],
    autoexec: autoexec(c),
  };
}

// Runs one session in a child process; resolves with its result, or a crash or time-out.
function session(c, attempt) {
  const dir = path.join(WORK, `${c.name}.${attempt}`);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const request = {
    ...sessionFor(c),
    marker: "DOSBOXX-CASE-OVER",
    limit_ms: LIMIT_MS,
    screenshot: c.expect && c.expect.pixels ? path.join(dir, "screen.rgba") : null,
  };
  const requestFile = path.join(dir, "request.json");
  const resultFile = path.join(dir, "result.json");
  fs.writeFileSync(requestFile, JSON.stringify(request));
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(__dirname, "session.js"), requestFile,
                                           resultFile], { stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    child.stdout.on("data", (d) => { log += d; });
    child.stderr.on("data", (d) => { log += d; });
    // The session keeps its own time limit; this one only catches a session that cannot.
    const guard = setTimeout(() => child.kill("SIGKILL"), LIMIT_MS + 20000);
    child.on("exit", (code, signal) => {
      clearTimeout(guard);
      let result;
      try {
        result = JSON.parse(fs.readFileSync(resultFile, "utf8"));
      } catch {
        result = { outcome: "crash", error: `session ended (${signal || code}) without a result` };
      }
      result.log = log;
      if (result.screenshot) {
        const data = new Uint8Array(fs.readFileSync(request.screenshot));
        result.screenshot = { ...result.screenshot, data };
      }
      resolve(result);
    });
  });
}

function isKnownCrash(result) {
  return result.outcome === "crash" && crashOf(result) !== undefined;
}

function crashOf(result) {
  return CRASHES.find((crash) => `${result.error}\n${result.log}`.includes(crash));
}

function fileText(result, name) {
  const b64 = (result.files || {})[name];
  return b64 === undefined ? null : Buffer.from(b64, "base64").toString("latin1");
}

// The exit status from the RCn.TXT files: the highest threshold whose file is not empty.
function exitStatus(result) {
  const text = (n) => (fileText(result, `RC${n}.TXT`) || "").trim();
  if (text(0) !== "0") return { error: "the exit status was not recorded" };
  let status = 0;
  for (let n = 1; n <= STATUS_PROBES; n++) if (text(n) === String(n)) status = n;
  return { status, shown: status === STATUS_PROBES ? `${status} or more` : String(status) };
}

function show(text) {
  return JSON.stringify(text);
}

// Background and foreground a sample line must show once bit 7 means a bright background.
function lineColours(attribute) {
  return { foreground: attribute & 0x0f, background: (attribute >> 4) & 0x0f };
}

function checkPixels(c, shot) {
  const failures = [];
  const cell = CELL[c.machine];
  const columns = shot.width / cell.width;
  const rows = shot.height / cell.height;
  if (columns !== 80 || rows !== 25) {
    return [`frame ${shot.width}x${shot.height} is not 80x25 cells of ${cell.width}x${cell.height}` +
            ` (is the machine ${c.machine}?)`];
  }
  const name = (n) => (n === null ? "nothing" : pixels.COLOUR_NAMES[n]);
  SAMPLE_LINES.forEach((line, row) => {
    const want = lineColours(line.attribute);
    const seen = pixels.dominantColours(pixels.cellColours(shot, cell, row, 0, line.length));
    if (seen.background !== want.background || seen.foreground !== want.foreground) {
      failures.push(`line ${row + 1}: ${name(seen.foreground)} on ${name(seen.background)}, ` +
                    `not ${name(want.foreground)} on ${name(want.background)}`);
    }
  });
  const first = lineColours(SAMPLE_LINES[0].attribute);
  const rest = pixels.cellColours(shot, cell, 0, SAMPLE_LINES[0].length,
                                  columns - SAMPLE_LINES[0].length);
  const off = rest.reduce((n, count, colour) => n + (colour === first.background ? 0 : count), 0);
  if (off) failures.push(`line 1: ${off} pixels right of the text are not ${name(first.background)}`);
  return failures;
}

// Every check of a case; an empty list is a pass. Each failure names its check.
function check(c, result) {
  if (result.outcome === "timeout") return [{ check: "time-out",
    text: `no return to the prompt within ${LIMIT_MS / 1000} s` }];
  if (result.outcome !== "done") return [{ check: "crash", text: String(result.error) }];
  if (c.harness) return checkHarness(c, result);
  const failures = [];
  const status = exitStatus(result);
  if (status.error) failures.push({ check: "status", text: status.error });
  else if (status.status !== c.expect.status) {
    failures.push({ check: "status", text: `exit status ${status.shown}, not ${c.expect.status}` });
  }
  if (c.stdout === "file") {
    const out = fileText(result, "OUT.TXT");
    if (out === null) failures.push({ check: "stdout", text: "OUT.TXT was not written" });
    else if (out !== c.expect.stdout) {
      failures.push({ check: "stdout", text: `OUT.TXT holds ${show(out)}, not ${show(c.expect.stdout)}` });
    }
  }
  if (c.expect.pixels) {
    for (const text of checkPixels(c, result.screenshot)) failures.push({ check: "pixels", text });
  }
  return failures;
}

// The harness's report against the simulated PC, by the DOSBox runner's own comparisons.
function checkHarness(c, result) {
  const report = fileText(result, "REPORT.TXT");
  if (report === null) return [{ check: "report", text: "the harness wrote no REPORT.TXT" }];
  const answer = python("check", { case: c, report,
                                   stdout_b64: (result.files || {})["OUT.TXT"] || "" });
  result.summary = answer.summary;
  result.notes = answer.notes;
  return answer.failures.map(([name, text]) => ({ check: name, text }));
}

function describe(c, result) {
  if (c.harness) {
    const parts = [result.summary || result.outcome];
    const out = fileText(result, "OUT.TXT");
    if (out !== null && out.length) parts.push(`stdout ${out.length} bytes`);
    return parts.join(", ");
  }
  const parts = [`${c.machine}`, `cpu=${c.cputype || "auto"}`, c.program, `stdout=${c.stdout}`];
  if (result.outcome === "done") {
    const status = exitStatus(result);
    if (!status.error) parts.push(`status ${status.shown}`);
    const out = fileText(result, "OUT.TXT");
    if (c.stdout === "file" && out !== null) parts.push(`stdout ${out.length} bytes`);
  } else parts.push(result.outcome);
  return parts.join(", ");
}

// Runs a case, retrying only the emulator's known crash, and prints its line.
async function runCase(c) {
  let result;
  let failures;
  try {
    for (let attempt = 1; ; attempt++) {
      result = await session(c, attempt);
      if (!isKnownCrash(result) || attempt > RETRIES) break;
      console.log(`RETRY ${c.name}: attempt ${attempt} died with "${crashOf(result)}"`);
    }
    failures = check(c, result);
  } catch (error) {
    result = result || { outcome: "error" };
    failures = [{ check: "suite", text: String(error.message || error) }];
  }
  // A control passes when each of its checks fails, and only those.
  let passed = failures.length === 0;
  let note = "";
  if (c.control) {
    const must = [].concat(c.control);
    const missing = must.filter((name) => !failures.some((f) => f.check === name));
    const shown = must.map((name) => failures.find((f) => f.check === name)).filter(Boolean);
    failures = failures.filter((f) => !must.includes(f.check));
    passed = missing.length === 0 && failures.length === 0;
    note = shown.map((f) => ` (control: its ${f.check} check failed as it must: ${f.text})`).join("");
    for (const name of missing) failures.push({ check: name, text: "did not fail in this control" });
  }
  for (const text of result.notes || []) note += ` (${text})`;
  if (!passed && result.screenshot) {
    fs.mkdirSync(FAILED, { recursive: true });
    pixels.writePng(path.join(FAILED, `${c.name}.png`), result.screenshot);
  }
  const seconds = (result.elapsed_ms / 1000 || 0).toFixed(1);
  const lines = [`${passed ? "PASS" : "FAIL"} ${c.name}: ${describe(c, result)}${note} [${seconds} s]`];
  for (const f of failures) lines.push(`     ${f.check}: ${f.text}`);
  console.log(lines.join("\n"));
  return passed;
}

async function main() {
  const wanted = process.argv.slice(2);
  const cases = wanted.length ? CASES.filter((c) => wanted.includes(c.name)) : CASES;
  for (const [name, file] of [...Object.entries(PROGRAMS), ["harness", HARNESS]]) {
    if (cases.some((c) => (c.program || "BRIGHTBG.COM") === name || (c.harness && name === "harness"))
        && !fs.existsSync(file)) {
      console.log(`missing ${file}: build it first`);
      process.exit(2);
    }
  }
  fs.rmSync(FAILED, { recursive: true, force: true });
  // A pool a little wider than the cores: the sessions wait on the emulated clock part of the
  // time, and too many at once would stretch each run towards its time limit. Cases expected
  // to time out start first, since they take longest.
  const queue = [...cases].sort((a, b) => (b.control === "time-out") - (a.control === "time-out"));
  const results = new Map();
  const width = Math.max(2, 2 * os.availableParallelism());
  await Promise.all(Array.from({ length: width }, async () => {
    for (let c = queue.shift(); c; c = queue.shift()) results.set(c, await runCase(c));
  }));
  const passed = cases.filter((c) => results.get(c)).length;
  console.log(`${passed} passed, ${cases.length - passed} failed`);
  process.exit(passed === cases.length ? 0 : 1);
}

main();
