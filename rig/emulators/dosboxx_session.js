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

// The emulator's WebAssembly build gives the JavaScript event loop a turn from inside its
// processor loop by unwinding the whole native call stack and winding it back afterwards
// (Asyncify). Only the functions that the build instrumented can be wound back; one that is not,
// on the stack at that moment, runs on as if its callee had returned, and is entered again from
// its start. DOS's program exit is such a function: it closes the program's files, and closing
// a file that the program wrote reads DOS's date and time through int 21h, a nested processor
// run that may take a turn; the files are then closed twice, and the emulator dies of "null
// function or function signature mismatch". Whether a turn comes there depends on the wall clock
// (one at most every few milliseconds of it), so it struck more often the busier the host. Here
// a turn is taken only where every function on the native stack can be wound back; elsewhere the
// run goes on at once, as the build itself does when a turn came a moment ago.
const ASYNCIFY_REWIND_TEST = [0x41, 0x02, 0x46];  // after global.get STATE: i32.const 2; i32.eq
const GLOBAL_GET = 0x23;
const ENTRY_BYTES = 8;  // room at a body's start for the blocks that wrap an instrumented body
const SECTION_IMPORT = 2;
const SECTION_CODE = 10;
const IMPORT_FUNCTION = 0;

function leb(bytes, at) {
  let value = 0;
  for (let shift = 0; ; shift += 7) {
    const b = bytes[at++];
    value += (b & 0x7f) * 2 ** shift;
    if (!(b & 0x80)) return [value, at];
  }
}

function limitsEnd(bytes, p) {
  const flags = bytes[p];
  p = leb(bytes, p + 1)[1];
  return flags & 1 ? leb(bytes, p)[1] : p;
}

// The number of imported functions (they come first in the index space) and, per function
// body, where its code starts and ends.
function bodies(bytes) {
  let imported = 0;
  const found = [];
  for (let at = 8; at < bytes.length;) {
    const id = bytes[at];
    const [size, start] = leb(bytes, at + 1);
    let [count, p] = leb(bytes, start);
    if (id === SECTION_IMPORT) {
      for (; count > 0; count--) {
        for (let name = 0; name < 2; name++) {
          const [length, q] = leb(bytes, p);
          p = q + length;
        }
        const kind = bytes[p++];
        if (kind === IMPORT_FUNCTION) imported++;
        // A type index (a function, a tag); a table: type and limits; a memory: limits; a
        // global: type and mutability.
        p = [(q) => leb(bytes, q)[1], (q) => limitsEnd(bytes, q + 1), (q) => limitsEnd(bytes, q),
             (q) => q + 2, (q) => leb(bytes, q)[1]][kind](p);
      }
    } else if (id === SECTION_CODE) {
      for (; count > 0; count--) {
        const [length, q] = leb(bytes, p);
        let [groups, code] = leb(bytes, q);
        for (; groups > 0; groups--) code = leb(bytes, code)[1] + 1;  // count, a number type
        found.push([code, q + length]);
        p = q + length;
      }
    }
    at = start + size;
  }
  return { imported, found };
}

// The indices of the functions that Asyncify instrumented: those whose body starts by testing
// its state global for "rewinding". That global is the one most bodies test so.
function resumableFunctions(bytes) {
  const { imported, found } = bodies(bytes);
  const tests = (q, state) => bytes[q] === GLOBAL_GET && (state === undefined || bytes[q + 1] === state)
    && ASYNCIFY_REWIND_TEST.every((b, k) => bytes[q + 2 + k] === b);
  const votes = new Map();
  for (const [code] of found) {
    if (tests(code)) votes.set(bytes[code + 1], (votes.get(bytes[code + 1]) || 0) + 1);
  }
  const best = [...votes.entries()].sort((a, b) => b[1] - a[1])[0];
  if (best === undefined) throw new Error("the emulator's build shows no Asyncify state test");
  const resumable = new Set();
  found.forEach(([code, end], i) => {
    for (let q = code; q < Math.min(code + ENTRY_BYTES, end); q++) {
      if (tests(q, best[0])) {
        resumable.add(imported + i);
        return;
      }
    }
  });
  return resumable;
}

// The native functions on the stack of this JavaScript call.
function nativeStack() {
  const limit = Error.stackTraceLimit;
  Error.stackTraceLimit = Infinity;
  const stack = new Error().stack;
  Error.stackTraceLimit = limit;
  return [...stack.matchAll(/wasm-function\[(\d+)\]/g)].map((m) => Number(m[1]));
}

let resumable = null;  // of the build, once its loader instantiates it from the file's bytes
const instantiate = WebAssembly.instantiate;
WebAssembly.instantiate = (source, ...rest) => {
  if (!(source instanceof WebAssembly.Module)) {
    resumable = resumableFunctions(new Uint8Array(source.buffer || source, source.byteOffset || 0,
                                                  source.byteLength));
  }
  return instantiate(source, ...rest);
};

// The build's turn: Module.sync_sleep(wakeUp) starts the unwinding unless it calls wakeUp at
// once. It is wrapped as the build sets it, on the module object the loader hands the build.
function guardTurns(module) {
  let turn;
  const guarded = (wakeUp) => {
    if (resumable === null) throw new Error("the emulator's build was not read before its run");
    if (nativeStack().every((f) => resumable.has(f))) turn(wakeUp);
    else wakeUp();
  };
  Object.defineProperty(module, "sync_sleep", {
    configurable: true,  // the build deletes it when it stops
    get: () => turn && guarded,
    set: (f) => { turn = f; },
  });
}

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
  // The loader requires the build's script and calls what it exports with the module object.
  const build = require.resolve(emulators.pathPrefix + emulators.wdosboxxJs);
  const factory = require(build);
  require.cache[build].exports = (module, ...rest) => {
    guardTurns(module);
    return factory(module, ...rest);
  };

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
