// One DOSBox-X session: start DOS with the request's files, run its autoexec lines, return the
// files the run left and, when asked, a screenshot. Holds no cases and no checks.
//
// Usage: node dosboxx_session.js REQUEST.json RESULT.json
// REQUEST: machine, cpu (DOSBox-X cputype, or null for auto), files ([{name, host}] with a host
//   path, or [{name, base64}]), autoexec (DOS command lines), until (null: the run is over when
//   the autoexec is; a file name: when that file appears), limit_ms (processor time), screenshot
//   (null, or where to write the screen as a binary PPM once the run is over), other_phase
//   (optional: where to write the later screen that differs most from that one, the other
//   phase of blinking text; nothing is written where the screen stays the same).
// RESULT: outcome ("done", "timeout" or "crash"), error (for a crash), files ({NAME: base64} of
//   every file the run left beside the given ones), console (what DOS printed), screenshot
//   ({width, height}), elapsed_ms.
"use strict";
const fs = require("fs");
const path = require("path");

// ci.screenshot() builds an ImageData, which Node lacks.
globalThis.ImageData = class ImageData {
  constructor(data, width, height) {
    this.data = data;
    this.width = width;
    this.height = height;
  }
};

const EMULATORS_DIR = path.join(__dirname, "../../node_modules/emulators");
const SETTLE_MS = 150;  // after the end of the run, before the file system is read
const POLL_MS = 50;  // between looks for the file that ends a run
const MARKER = "DOSBOXX-SESSION-OVER";  // echoed after the autoexec's own lines
const FRAMES_WAITED = 2;  // fresh frames before a screenshot, so that it shows the end state
const FRAME_WAIT_MS = 2000;
const BLINK_POLL_MS = 70;  // between screens compared with the first, for the other phase
const BLINK_WAIT_MS = 1000;  // a blink phase lasts under half a second

const [requestFile, resultFile] = process.argv.slice(2);
const request = JSON.parse(fs.readFileSync(requestFile, "utf8"));
const started = Date.now();
// The processor time this process has used: the session's own clock for its limit.
function processorMs() {
  const used = process.cpuUsage();
  return (used.user + used.system) / 1000;
}
let finished = false;

function finish(result) {
  if (finished) return;
  finished = true;
  result.elapsed_ms = Date.now() - started;
  result.processor_ms = processorMs();
  fs.writeFileSync(resultFile, JSON.stringify(result));
  process.exit(0);  // the emulator keeps running after DOS's exit; end the process here
}

function failure(error) {
  finish({ outcome: "crash", error: String(error && error.stack ? error.stack : error) });
}
process.on("uncaughtException", failure);
process.on("unhandledRejection", failure);

function dosboxConf() {
  return [
    "[sdl]", "autolock=false",
    "[dosbox]", `machine=${request.machine}`,
    "[cpu]", `cputype=${request.cpu || "auto"}`,
    "[sblaster]", "sbtype=none",
    "[speaker]", "pcspeaker=false", "tandy=off",
    "[serial]", "serial1=disabled", "serial2=disabled",
    "[autoexec]", "@echo off", "mount c .", "c:", ...request.autoexec,
    `echo ${MARKER}`,
    "",
  ].join("\n");
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The screen as a binary PPM: RGB, the alpha channel dropped.
function writePpm(file, shot) {
  const rgb = Buffer.alloc(shot.width * shot.height * 3);
  for (let i = 0, o = 0; o < rgb.length; i += 4, o += 3) {
    rgb[o] = shot.data[i];
    rgb[o + 1] = shot.data[i + 1];
    rgb[o + 2] = shot.data[i + 2];
  }
  fs.writeFileSync(file, Buffer.concat([Buffer.from(`P6\n${shot.width} ${shot.height}\n255\n`),
                                        rgb]));
}

async function main() {
  require(path.join(EMULATORS_DIR, "dist/emulators.js"));
  const emulators = globalThis.emulators;
  emulators.pathPrefix = path.join(EMULATORS_DIR, "dist") + "/";

  // A Buffer from readFileSync may be a view into a larger pool; the emulator would take the
  // whole pool as the file, so each file gets an ArrayBuffer of its own.
  const inputs = request.files.map((f) => ({
    path: f.name,
    contents: new Uint8Array(f.host ? fs.readFileSync(f.host) : Buffer.from(f.base64, "base64")),
  }));
  const ci = await emulators.dosboxXNode([...inputs,
    { dosboxConf: dosboxConf(), jsdosConf: { version: "8" } }]);

  let consoleText = "";
  let frames = 0;
  const marked = new Promise((resolve) => {
    ci.events().onStdout((text) => {
      consoleText += text;
      if (consoleText.includes(MARKER)) resolve(true);
    });
  });
  ci.events().onFrame(() => { frames++; });
  ci.events().onMessage((type, ...args) => {
    const text = args.map(String).join(" ");
    if (type === "error" && /RuntimeError/.test(text)) failure(text);
  });
  // Only files the tree lists can be read: a read of a missing file never settles.
  const listed = async () => ((await ci.fsTree()).nodes || []).filter((n) => n.nodes === null);
  const appeared = async (name) => {
    for (;;) {
      if ((await listed()).some((n) => n.name.toUpperCase() === name.toUpperCase())) return true;
      await sleep(POLL_MS);
    }
  };
  const ended = request.until ? appeared(request.until) : marked;
  // The limit counts the processor time this process used, not the wall clock: on a busy host
  // the run only takes longer, and uses no more of it.
  const limit = (async () => {
    while (processorMs() < request.limit_ms) await sleep(POLL_MS);
    return false;
  })();
  if (!(await Promise.race([ended, limit]))) {
    finish({ outcome: "timeout", console: consoleText });
    return;
  }
  await sleep(SETTLE_MS);

  const given = new Set(request.files.map((f) => f.name.toUpperCase()));
  const files = {};
  for (const node of await listed()) {
    if (given.has(node.name.toUpperCase())) continue;
    files[node.name.toUpperCase()] = Buffer.from(await ci.fsReadFile(node.name)).toString("base64");
  }

  const result = { outcome: "done", files, console: consoleText };
  if (request.screenshot) {
    // In processor time, as the run's limit: a busy host only makes the frames come later.
    const frameSeen = frames;
    const deadline = processorMs() + FRAME_WAIT_MS;
    while (frames < frameSeen + FRAMES_WAITED && processorMs() < deadline) await sleep(20);
    const shot = await ci.screenshot();
    writePpm(request.screenshot, shot);
    result.screenshot = { width: shot.width, height: shot.height };
    if (request.other_phase) {
      // Of the screens over BLINK_WAIT_MS, the one that differs most from the first: the text
      // that blinks, more than the cursor.
      const first = Buffer.from(shot.data);  // a copy: the next screenshot may reuse the buffer
      let most = 0;
      const phaseDeadline = Date.now() + BLINK_WAIT_MS;
      while (Date.now() < phaseDeadline) {
        await sleep(BLINK_POLL_MS);
        const other = await ci.screenshot();
        let differ = 0;
        for (let i = 0; i < first.length && other.data.length === first.length; i++) {
          if (other.data[i] !== first[i]) differ++;
        }
        if (differ > most) {
          most = differ;
          writePpm(request.other_phase, other);
        }
      }
    }
  }
  finish(result);
}

main().catch(failure);
