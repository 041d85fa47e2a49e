// Runs BRIGHTBG.COM in DOSBox-X on the chosen adapter; draws its screen and reports its output.
"use strict";

// One row per adapter on offer: the DOSBox-X machine that emulates it, the two notes, and for
// an adapter BRIGHTBG switches, what a silent run with exit status 0 there means it found.
const ADAPTERS = [
  {
    id: "vga", label: "VGA", machine: "vgaonly",
    found: "A VGA, which it switched to bright backgrounds through the video BIOS",
    does: "Detects a VGA driving a colour display and asks the video BIOS (interrupt 10h, " +
      "AX = 1003h, BL = 0) to make attribute bit 7 select a bright background. It prints " +
      "nothing and ends with exit status 0.",
    real: "Three lines on green, blue and red, then three on bright green, bright blue and " +
      "bright red, none of them blinking.",
  },
  {
    id: "ega", label: "EGA", machine: "ega",
    found: "An EGA, which it switched to bright backgrounds through the video BIOS",
    does: "Detects an EGA with more than 64 KB driving an enhanced colour display and makes " +
      "the same video BIOS call as on a VGA. It prints nothing and ends with exit status 0.",
    real: "The same six lines as a VGA, steady, in the EGA's 350-line text mode.",
  },
  {
    id: "ega200", label: "EGA on a 200-line display", machine: "ega200",
    does: "Detects an EGA driving an ordinary 200-line colour display, which it does not " +
      "switch: it prints the warning after the third line and ends with exit status 0.",
    real: "The first three lines as on a VGA, the warning, and then three lines whose text " +
      "blinks on green, blue and red backgrounds.",
  },
  {
    id: "cga", label: "CGA", machine: "cga",
    found: "A CGA, which it switched to bright backgrounds through its mode control register",
    does: "Detects a CGA and writes the card's mode control register (port 3D8h) with the " +
      "blink bit clear. It prints nothing and ends with exit status 0.",
    real: "The same six lines as a VGA, steady, in the CGA's 200-line text mode.",
  },
  {
    id: "hercules", label: "Hercules", machine: "hercules",
    does: "Detects a Hercules monochrome card, which it does not switch: it prints the " +
      "warning after the third line and ends with exit status 0.",
    real: "A monochrome monitor shows no colours: the lines come out in one colour at two " +
      "brightnesses, with the warning after the third line and the last three lines blinking.",
  },
  {
    id: "mcga", label: "MCGA", machine: "mcga",
    does: "Detects an MCGA (the PS/2 Model 25 and 30 adapter), which it does not switch: it " +
      "prints the warning after the third line and ends with exit status 0.",
    real: "The first three lines as on a VGA, the warning, and then three lines whose text " +
      "blinks on green, blue and red backgrounds.",
  },
  {
    id: "mda", label: "MDA (monochrome only)", machine: "mda",
    does: "Finds no graphics-capable adapter: it prints \u201cBRIGHTBG:  No graphics adapter " +
      "detected, gdriver = -2\u201d, writes no sample line, and ends with exit status 8.",
    real: "That one line on the monochrome monitor, and nothing else.",
  },
];

const EMULATOR_DIR = "emulators/";
const PROGRAM_FILE = "BRIGHTBG.COM";
const COMMAND = "BRIGHTBG";
const COMMAND_ECHO = "C:\\>" + COMMAND + "\r\n";  // the prompt "$P$G" in front of the command
const STATUS_OPEN = "[exit status ";
const STATUS_LINE = /\[exit status (\d+)\]\r\n/;
const BLANK_LINE = "\r\n";                          // what "echo." writes
const ERRORLEVEL_MAX = 255;
const ERRORLEVELS_PER_LINE = 64;                   // keeps each autoexec line short
// The last resort: a run takes about two seconds, so no status by now means the emulator hangs
// without saying so. A crash says so, and is met at once.
const STALL_MS = 20000;
const ATTEMPTS = 3;
// How a crash of the emulator's WebAssembly code reaches the page: an error message from its
// worker, or an uncaught error in the page itself ("unreachable", "null function or function
// signature mismatch"). DOSBox-X now and then traps this way during a run, whatever the program.
const EMULATOR_CRASH = /RuntimeError|unreachable|null function or function signature mismatch/;
const SETTLE_MS = 400;   // frames still arriving after the status line
const EXIT_WAIT_MS = 2000;  // how long an earlier emulator gets to shut down
const TEXT_ROWS = 25;
const TEXT_COLUMNS = 80;
const SAMPLE_COLUMNS = 46;  // the shortest sample line; its cells all carry the background
const SAMPLE_LINES = 6;

// DOSBox-X configuration for one run. The autoexec echoes the command line through the prompt,
// runs the program, and echoes its exit status. The shell has no %ERRORLEVEL%, so the status is
// found by trying "if errorlevel N" for every N in ascending order; the last match is the status.
function dosbox_conf(machine) {
  const lines = [
    "@echo off",
    "prompt $P$G",
    "mount c .",
    "c:",
    "cls",
    "echo on",
    COMMAND,
    "@echo off",
  ];
  for (let low = 0; low <= ERRORLEVEL_MAX; low += ERRORLEVELS_PER_LINE) {
    const levels = [];
    for (let n = low; n < low + ERRORLEVELS_PER_LINE && n <= ERRORLEVEL_MAX; n++) levels.push(n);
    lines.push("for %%n in (" + levels.join(" ") + ") do if errorlevel %%n set RC=%%n");
  }
  lines.push("echo.", "echo " + STATUS_OPEN + "%RC%]");
  return [
    "[sdl]", "autolock=false",
    "[dosbox]", "machine=" + machine, "memsize=16",
    "[cpu]", "cycles=auto",
    "[autoexec]", ...lines, "",
  ].join("\n");
}

// What the console stream says about the run: the program's standard output and exit status,
// or null while the status line has not come yet.
function parse_console(text) {
  const start = text.indexOf(COMMAND_ECHO);
  if (start < 0) return null;
  const rest = text.slice(start + COMMAND_ECHO.length);
  const status = STATUS_LINE.exec(rest);
  if (!status) return null;
  let stdout = rest.slice(0, status.index);
  if (stdout.endsWith(BLANK_LINE)) stdout = stdout.slice(0, -BLANK_LINE.length);
  return { stdout, status: Number(status[1]) };
}

// What the output says BRIGHTBG found on the adapter, in words. A switch prints nothing, so a
// silent run with status 0 found the adapter the page emulates.
function describe_detection(result, adapter) {
  const fatal = /No graphics adapter detected, gdriver = (-?\d+)/.exec(result.stdout);
  if (fatal) return "No graphics adapter (adapter code " + fatal[1] + ")";
  if (result.stdout.includes("Warning:")) {
    return "An adapter or display it does not switch, as its warning says: it leaves it as it is";
  }
  if (result.status === 0 && adapter.found) return adapter.found;
  return "Unknown: the program ended with an unexpected status";
}

// The background colour of each text row that has one: the most frequent palette colour over
// the cells that every sample line covers. Rows whose most frequent colour is black are left out.
function coloured_rows(image) {
  const cell_w = image.width / TEXT_COLUMNS, cell_h = image.height / TEXT_ROWS;
  const rows = [];
  for (let row = 0; row < TEXT_ROWS; row++) {
    const counts = new Array(PC_PALETTE.length).fill(0);
    for (let y = Math.floor(row * cell_h); y < Math.floor((row + 1) * cell_h); y++) {
      for (let x = 0; x < Math.floor(SAMPLE_COLUMNS * cell_w); x++) {
        const i = (y * image.width + x) * 4;
        counts[nearest_colour(image.data[i], image.data[i + 1], image.data[i + 2])]++;
      }
    }
    const colour = counts.indexOf(Math.max(...counts));
    if (colour !== 0) rows.push({ row, colour });
  }
  return rows;
}

function describe_backgrounds(image) {
  const rows = coloured_rows(image);
  if (rows.length === 0) return "No coloured background anywhere on the screen";
  if (rows.length !== SAMPLE_LINES) {
    return rows.length + " rows with a coloured background on the screen, not six sample lines";
  }
  return rows.slice(SAMPLE_LINES / 2).map(({ colour }) => PC_PALETTE[colour][0]).join(", ");
}

const page = {
  form: document.getElementById("controls"),
  adapters: document.getElementById("adapters"),
  run: document.getElementById("run"),
  progress: document.getElementById("progress"),
  note_does: document.getElementById("note-does"),
  note_real: document.getElementById("note-real"),
  canvas: document.getElementById("screen"),
  machine: document.getElementById("result-machine"),
  detected: document.getElementById("result-detected"),
  stdout: document.getElementById("result-stdout"),
  status: document.getElementById("result-status"),
  backgrounds: document.getElementById("result-backgrounds"),
};

let current = null;    // the running emulator, ended before the next run
let program = null;    // BRIGHTBG.COM, fetched once
let busy = false;      // a run is starting or waiting for its exit status
let on_crash = null;   // ends the attempt in progress when the emulator crashes

// What happened to each attempt, with the page's clock in milliseconds: "start", "output" (its
// first frame), "crash", "stall", "done". The page test reads it to time the recovery.
const run_log = [];
window.brightbg_run_log = run_log;
function log_event(event, attempt) {
  run_log.push({ event, attempt, ms: performance.now() });
}

function is_emulator_crash(error) {
  return error instanceof WebAssembly.RuntimeError || EMULATOR_CRASH.test(String(error));
}

// A trap in the emulator's code that nothing caught comes to the page as an error event or an
// unhandled rejection; during a run it ends the attempt at once.
function crash_event(event) {
  const error = event.error ?? event.reason ?? event.message;
  if (on_crash && is_emulator_crash(error)) {
    event.preventDefault();
    on_crash();
  }
}
window.addEventListener("error", crash_event);
window.addEventListener("unhandledrejection", crash_event);

function chosen_adapter() {
  const id = page.form.elements.adapter.value;
  return ADAPTERS.find((adapter) => adapter.id === id);
}

function show_note() {
  const adapter = chosen_adapter();
  page.note_does.textContent = adapter.does;
  page.note_real.textContent = adapter.real;
}

function set_state(state, message) {
  document.documentElement.dataset.run = state;
  page.progress.textContent = message;
}

function clear_results() {
  for (const field of [page.machine, page.detected, page.stdout, page.status, page.backgrounds]) {
    field.textContent = "–";
  }
}

function draw(context, rgb, width, height) {
  const image = context.createImageData(width, height);
  for (let src = 0, dst = 0; src < width * height * 3; src += 3, dst += 4) {
    image.data[dst] = rgb[src];
    image.data[dst + 1] = rgb[src + 1];
    image.data[dst + 2] = rgb[src + 2];
    image.data[dst + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

function show_stdout(text) {
  page.stdout.textContent = text.length === 0
    ? "(nothing)"
    : text.replace(/\r\n/g, "\n") + "\n(" + text.length +
      " characters, CR LF line ends)";
}

// Ends the running emulator. One that crashed cannot answer an exit request, so its worker is
// ended straight away; a live one gets EXIT_WAIT_MS to shut down.
async function stop_current(crashed = false) {
  if (!current) return;
  const previous = current;
  current = null;
  const exited = !crashed && await Promise.race([
    previous.exit().then(() => true, () => false),
    new Promise((resolve) => setTimeout(() => resolve(false), EXIT_WAIT_MS))]);
  // A stalled emulator never answers the exit request, and only that answer ends its worker;
  // the transport's own exit ends it directly.
  if (!exited) previous.transport?.exit?.();
}

// Starts DOSBox-X with the program, draws its frames on the canvas, and settles with the run's
// result, or with { failed: "crash" } or { failed: "stall" } when the emulator crashes or stalls
// before the exit status is echoed.
async function attempt_run(adapter, attempt) {
  log_event("start", attempt);
  // The emulator sends the whole ArrayBuffer behind `contents` and may take it over, so each
  // run gets a copy of exactly the program's bytes.
  const ci = await emulators.dosboxXWorker([
    { dosboxConf: dosbox_conf(adapter.machine), jsdosConf: { version: emulators.version } },
    { path: PROGRAM_FILE, contents: program.slice() },
  ]);
  current = ci;

  const context = page.canvas.getContext("2d");
  let pending = null;
  const paint = () => {
    if (pending && ci === current) {
      if (page.canvas.width !== ci.width() || page.canvas.height !== ci.height()) {
        page.canvas.width = ci.width();
        page.canvas.height = ci.height();
      }
      draw(context, pending, ci.width(), ci.height());
    }
    pending = null;
  };
  let first_frame = true;
  ci.events().onFrame((rgb) => {
    if (!rgb || ci !== current) return;
    if (first_frame) log_event("output", attempt);
    first_frame = false;
    if (!pending) requestAnimationFrame(paint);
    pending = rgb;
  });

  const result = await new Promise((resolve) => {
    let console_text = "";
    const end = (outcome) => {
      clearTimeout(timer);
      on_crash = null;
      resolve(outcome);
    };
    const timer = setTimeout(() => end({ failed: "stall" }), STALL_MS);
    on_crash = () => end({ failed: "crash" });
    ci.events().onMessage((type, ...details) => {
      if (type === "error" && details.some(is_emulator_crash)) end({ failed: "crash" });
    });
    ci.events().onStdout((message) => {
      console_text += message;
      const parsed = parse_console(console_text);
      if (parsed) end(parsed);
    });
  });
  log_event(result.failed ?? "done", attempt);
  if (!result.failed) {
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    paint();
  }
  return result;
}

// What the status line says while an attempt after a failed one starts.
const RETRY_WORDS = {
  crash: "The emulator crashed (a fault inside DOSBox-X, not in BRIGHTBG), so the page has " +
    "started a fresh one",
  stall: "The emulator stopped responding, so the page has started a fresh one",
};

async function start_run(adapter) {
  await stop_current();
  clear_results();
  if (!program) {
    const response = await fetch(PROGRAM_FILE);
    if (!response.ok) throw new Error(PROGRAM_FILE + ": HTTP " + response.status);
    program = new Uint8Array(await response.arrayBuffer());
  }
  emulators.pathPrefix = EMULATOR_DIR;
  page.machine.textContent = adapter.label + " (DOSBox-X machine=" + adapter.machine + ")";
  page.canvas.setAttribute("aria-label", "The emulated " + adapter.label +
    " screen while BRIGHTBG runs.");
  // DOSBox-X now and then crashes or stops dead during a run; a fresh machine gets past that.
  // The result keeps the count of the failed attempts before it, for the final status line.
  let failed = null;
  for (let attempt = 1; attempt <= ATTEMPTS; attempt++) {
    set_state("running", failed
      ? RETRY_WORDS[failed] + ": running BRIGHTBG on " + adapter.label + " again (attempt " +
        attempt + " of " + ATTEMPTS + ")…"
      : "Running BRIGHTBG on " + adapter.label + "…");
    const result = await attempt_run(adapter, attempt);
    if (!result.failed) return Object.assign(result, { retried: attempt - 1, earlier_failure: failed });
    failed = result.failed;
    await stop_current(failed === "crash");
  }
  throw new Error("the emulator crashed or stopped responding " + ATTEMPTS +
    " times in a row; press Run to try once more");
}

async function on_run(event) {
  event.preventDefault();
  if (busy) return;
  busy = true;
  // aria-disabled rather than disabled, so that the button keeps the keyboard focus.
  page.run.setAttribute("aria-disabled", "true");
  const adapter = chosen_adapter();
  set_state("loading", "Starting DOSBox-X…");
  try {
    const result = await start_run(adapter);
    page.detected.textContent = describe_detection(result, adapter);
    show_stdout(result.stdout);
    page.status.textContent = String(result.status);
    const context = page.canvas.getContext("2d");
    page.backgrounds.textContent = describe_backgrounds(
      context.getImageData(0, 0, page.canvas.width, page.canvas.height));
    page.canvas.setAttribute("aria-label", "The emulated " + adapter.label +
      " screen after BRIGHTBG ended with exit status " + result.status + ".");
    const fresh = result.retried === 0 ? "" : ", on a fresh emulator (the one before " +
      (result.earlier_failure === "crash" ? "crashed" : "stopped responding") +
      (result.retried > 1 ? ", " + result.retried + " times" : "") + ")";
    set_state("done", "Done on " + adapter.label + ": exit status " + result.status + fresh +
      ". Pick another adapter to run it again.");
  } catch (error) {
    set_state("failed", "The run did not finish: " + error.message);
  } finally {
    busy = false;
    page.run.removeAttribute("aria-disabled");
    page.run.textContent = "Run again";
  }
}

function build_choices() {
  ADAPTERS.forEach((adapter, index) => {
    const label = document.createElement("label");
    const input = document.createElement("input");
    input.type = "radio";
    input.name = "adapter";
    input.value = adapter.id;
    input.checked = index === 0;
    input.addEventListener("change", show_note);
    label.append(input, " " + adapter.label);
    page.adapters.append(label);
  });
  show_note();
}

build_choices();
page.form.addEventListener("submit", on_run);
set_state("idle", "Pick an adapter and press Run.");
