// Runs BRIGHTBG.COM in DOSBox-X on the chosen adapter, and BRIGHTKP.COM with and without a mode
// set beside it; draws their screens and reports their output.
"use strict";

// BRIGHTBG's messages as it prints them: PROGRAM_MESSAGES and PROGRAM_NUMBERS stand ahead of
// this in the page's program-names.js, generated from the C++ sources (tools/program-names-js).
function fatal_message(program = "BRIGHTBG") {
  return PROGRAM_MESSAGES[program].NO_ADAPTER.replace("%d", PROGRAM_NUMBERS.ADAPTER_NONE).trim();
}
const WARNING = PROGRAM_MESSAGES.BRIGHTBG.WARNING.trim();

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
    does: "Finds no graphics-capable adapter: it prints \u201c" + fatal_message() + "\u201d, " +
      "writes no sample line, and ends with exit status " + PROGRAM_NUMBERS.EXIT_NO_ADAPTER + ".",
    real: "That one line on the monochrome monitor, and nothing else.",
  },
];

const EMULATOR_DIR = "emulators/";
const PROMPT = "C:\\>";  // the prompt "$P$G", in front of each command the autoexec echoes
const STATUS_OPEN = "[exit status ";
const STATUS_LINE = /\[exit status (\d+)\]\r\n/;
const LINE_END = "\r\n";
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
// After the run, the frames of this long are compared: blinking text shows in some and not in
// others (a blink phase lasts under half a second).
const BLINK_WATCH_MS = 1200;
const EXIT_WAIT_MS = 2000;  // how long an earlier emulator gets to shut down
const TEXT_ROWS = 25;
const TEXT_COLUMNS = 80;
const SAMPLE_COLUMNS = 46;  // the shortest sample line; its cells all carry the background
const SAMPLE_LINES = 6;

// The keeper's trial: BRIGHTKP, then DOSBox-X's own MODE CO80, then the sample lines from a
// build of BRIGHTBG without its own switch; beside it the same without BRIGHTKP. It runs on the
// CGA, whose mode set in DOSBox-X brings blinking back as a real card's does (its EGA and VGA
// keep the blink state they find).
const KEEPER_MACHINE = "cga";
const KEEPER_FILE = "BRIGHTKP.COM";
const SAMPLES_FILE = "SAMPLES.COM";
const MODE_SET = "MODE CO80";
const KEEPER_RUNS = [
  { id: "with", commands: ["BRIGHTKP", MODE_SET, "SAMPLES"], label: "with BRIGHTKP" },
  { id: "without", commands: [MODE_SET, "SAMPLES"], label: "without BRIGHTKP" },
];

// DOSBox-X configuration for one run. The autoexec echoes each command line through the
// prompt, runs the commands, and echoes the last one's exit status. The shell has no
// %ERRORLEVEL%, so the status is found by trying "if errorlevel N" for every N in ascending
// order; the last match is the status.
function dosbox_conf(machine, commands) {
  const lines = [
    "@echo off",
    "prompt $P$G",
    "mount c .",
    "c:",
    "cls",
    "echo on",
    ...commands,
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

// What the console stream says about the run: each command's output ({ outputs }, in the
// commands' order), and the last one's output and exit status ({ stdout, status }), or null
// while the status line has not come yet.
function parse_console(text, commands) {
  const starts = [];
  let from = 0;
  for (const command of commands) {
    const echo = PROMPT + command + LINE_END;
    const at = text.indexOf(echo, from);
    if (at < 0) return null;
    starts.push({ at, body: at + echo.length });
    from = at + echo.length;
  }
  const status = STATUS_LINE.exec(text.slice(from));
  if (!status) return null;
  const outputs = starts.map(({ body }, i) => {
    // A command's output runs to the blank line and prompt before the next echoed command; the
    // last one's to the blank line "echo." writes before the status.
    const end = i + 1 < starts.length ? starts[i + 1].at : from + status.index;
    let output = text.slice(body, end);
    if (output.endsWith(LINE_END)) output = output.slice(0, -LINE_END.length);
    return output;
  });
  return { outputs, stdout: outputs[outputs.length - 1], status: Number(status[1]) };
}

// What the output says BRIGHTBG found on the adapter, in words. A switch prints nothing, so a
// silent run with status 0 found the adapter the page emulates.
function describe_detection(result, adapter) {
  if (result.stdout.includes(fatal_message())) {
    return "No graphics adapter: gdriver = " + PROGRAM_NUMBERS.ADAPTER_NONE + " is its code for " +
      PLAIN_WORDS.codes.ADAPTER_NONE;
  }
  if (result.stdout.includes(WARNING)) {
    return PLAIN_WORDS.not_switched + ", as its warning says: it leaves it as it is";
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
  phases: document.getElementById("phases"),
  phase_drawn: document.getElementById("phase-drawn"),
  phase_hidden: document.getElementById("phase-hidden"),
  machine: document.getElementById("result-machine"),
  detected: document.getElementById("result-detected"),
  stdout: document.getElementById("result-stdout"),
  status: document.getElementById("result-status"),
  backgrounds: document.getElementById("result-backgrounds"),
  keeper_form: document.getElementById("keeper-controls"),
  keeper_run: document.getElementById("keeper-run"),
  keeper_progress: document.getElementById("keeper-progress"),
};
for (const run of KEEPER_RUNS) {
  run.canvas = document.getElementById("keeper-screen-" + run.id);
  run.said = document.getElementById("keeper-said-" + run.id);
  run.backgrounds = document.getElementById("keeper-backgrounds-" + run.id);
}
const buttons = [page.run, page.keeper_run];

let current = null;    // the running emulator, ended before the next run
const files = {};      // the programs, fetched once each
let busy = false;      // a run is starting or waiting for its exit status
let on_crash = null;   // ends the attempt in progress when the emulator crashes

// What happened to each attempt, with the page's clock in milliseconds: "start", "output" (its
// first frame), "crash", "stall", "done", and which run it was ("brightbg", or the keeper's
// "with" and "without"). The page test reads it to time the recovery.
const run_log = [];
window.brightbg_run_log = run_log;
function log_event(event, attempt, run) {
  run_log.push({ event, attempt, run, ms: performance.now() });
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

function set_state(state, message, where = page.progress) {
  document.documentElement.dataset.run = state;
  where.textContent = message;
}

function clear_results() {
  for (const field of [page.machine, page.detected, page.stdout, page.status, page.backgrounds]) {
    field.textContent = "–";
  }
  page.phases.hidden = true;
}

function draw(canvas, frame) {
  if (canvas.width !== frame.width || canvas.height !== frame.height) {
    canvas.width = frame.width;
    canvas.height = frame.height;
  }
  const context = canvas.getContext("2d");
  const image = context.createImageData(frame.width, frame.height);
  const rgb = frame.rgb;
  for (let src = 0, dst = 0; src < frame.width * frame.height * 3; src += 3, dst += 4) {
    image.data[dst] = rgb[src];
    image.data[dst + 1] = rgb[src + 1];
    image.data[dst + 2] = rgb[src + 2];
    image.data[dst + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

function image_of(canvas) {
  return canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
}

// How many horizontally neighbouring pixels of a frame differ: more in the blink phase that
// draws the blinking text than in the one that hides it, whatever the background.
function edges(frame) {
  const rgb = frame.rgb, row_bytes = frame.width * 3;
  let count = 0;
  for (let row = 0; row < rgb.length; row += row_bytes) {
    for (let i = row + 3; i < row + row_bytes; i += 3) {
      if (rgb[i] !== rgb[i - 3] || rgb[i + 1] !== rgb[i - 2] || rgb[i + 2] !== rgb[i - 1]) count++;
    }
  }
  return count;
}

// Whether two frames differ by more than the cursor's blink: by more edges than a text cell has
// pixels.
function blinks_between(drawn, hidden) {
  const cell = (drawn.width / TEXT_COLUMNS) * (drawn.height / TEXT_ROWS);
  return drawn.edges - hidden.edges > cell;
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

async function fetch_file(name) {
  if (!files[name]) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ": HTTP " + response.status);
    files[name] = new Uint8Array(await response.arrayBuffer());
  }
  return files[name];
}

// Starts DOSBox-X with the job's programs and commands, draws its frames on the job's canvas,
// and settles with the run's result, or with { failed: "crash" } or { failed: "stall" } when
// the emulator crashes or stalls before the exit status is echoed. A result carries the
// frames of both blink phases after the run: the one with the most lit pixels ("drawn"), and
// the one with the fewest ("hidden").
async function attempt_run(job, attempt) {
  log_event("start", attempt, job.run);
  // The emulator sends the whole ArrayBuffer behind `contents` and may take it over, so each
  // run gets a copy of exactly the program's bytes.
  const contents = await Promise.all(job.files.map(async (name) => (
    { path: name, contents: (await fetch_file(name)).slice() })));
  const ci = await emulators.dosboxXWorker([
    { dosboxConf: dosbox_conf(job.machine, job.commands),
      jsdosConf: { version: emulators.version } },
    ...contents,
  ]);
  current = ci;

  let pending = null;
  let last = null;   // the latest frame
  let watch = null;  // while set, each frame is weighed for the blink phases
  const paint = () => {
    if (pending && ci === current) draw(job.canvas, pending);
    pending = null;
  };
  let first_frame = true;
  ci.events().onFrame((rgb) => {
    if (!rgb || ci !== current) return;
    if (first_frame) log_event("output", attempt, job.run);
    first_frame = false;
    if (!pending) requestAnimationFrame(paint);
    pending = last = { rgb, width: ci.width(), height: ci.height() };
    if (watch) watch(pending);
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
      const parsed = parse_console(console_text, job.commands);
      if (parsed) end(parsed);
    });
  });
  log_event(result.failed ?? "done", attempt, job.run);
  if (!result.failed) {
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    paint();
    // The emulator sends a frame only when the screen changes: the latest one opens the watch.
    const phases = { drawn: null, hidden: null };
    watch = (frame) => {
      const kept = { rgb: frame.rgb.slice(), width: frame.width, height: frame.height };
      kept.edges = edges(kept);
      if (!phases.drawn || kept.edges > phases.drawn.edges) phases.drawn = kept;
      if (!phases.hidden || kept.edges < phases.hidden.edges) phases.hidden = kept;
    };
    if (last) watch(last);
    await new Promise((resolve) => setTimeout(resolve, BLINK_WATCH_MS));
    watch = null;
    Object.assign(result, phases);
  }
  return result;
}

// What the status line says while an attempt after a failed one starts.
const RETRY_WORDS = {
  crash: "The emulator crashed (a fault inside DOSBox-X, not in the program), so the page has " +
    "started a fresh one",
  stall: "The emulator stopped responding, so the page has started a fresh one",
};

// Runs a job, starting a fresh emulator where DOSBox-X crashes or stops dead during a run. The
// result keeps the count of the failed attempts before it, for the final status line.
async function run_job(job) {
  await stop_current();
  emulators.pathPrefix = EMULATOR_DIR;
  let failed = null;
  for (let attempt = 1; attempt <= ATTEMPTS; attempt++) {
    set_state("running", failed
      ? RETRY_WORDS[failed] + ": running " + job.title + " again (attempt " + attempt + " of " +
        ATTEMPTS + ")…"
      : "Running " + job.title + "…", job.progress);
    const result = await attempt_run(job, attempt);
    if (!result.failed) {
      return Object.assign(result, { retried: attempt - 1, earlier_failure: failed });
    }
    failed = result.failed;
    await stop_current(failed === "crash");
  }
  throw new Error("the emulator crashed or stopped responding " + ATTEMPTS +
    " times in a row; press the button to try once more");
}

// ", on a fresh emulator (the one before crashed)", where the result came from a retry.
function fresh_words(result) {
  return result.retried === 0 ? "" : ", on a fresh emulator (the one before " +
    (result.earlier_failure === "crash" ? "crashed" : "stopped responding") +
    (result.retried > 1 ? ", " + result.retried + " times" : "") + ")";
}

// Runs `body` with both buttons marked busy; aria-disabled rather than disabled, so that the
// pressed button keeps the keyboard focus.
async function while_busy(body) {
  if (busy) return;
  busy = true;
  for (const button of buttons) button.setAttribute("aria-disabled", "true");
  try {
    await body();
  } finally {
    busy = false;
    for (const button of buttons) button.removeAttribute("aria-disabled");
  }
}

const AGAIN = "Run again";  // the button's words once a run has ended

async function on_run(event) {
  event.preventDefault();
  await while_busy(async () => {
    const adapter = chosen_adapter();
    set_state("loading", "Starting DOSBox-X…");
    clear_results();
    page.machine.textContent = adapter.label + " (DOSBox-X machine=" + adapter.machine + ")";
    page.canvas.setAttribute("aria-label", "The emulated " + adapter.label +
      " screen while BRIGHTBG runs.");
    try {
      const result = await run_job({
        run: "brightbg", title: "BRIGHTBG on " + adapter.label, machine: adapter.machine,
        files: ["BRIGHTBG.COM"], commands: ["BRIGHTBG"], canvas: page.canvas,
        progress: page.progress,
      });
      page.detected.textContent = describe_detection(result, adapter);
      show_stdout(result.stdout);
      page.status.textContent = String(result.status);
      // Where lines blink, both phases stand under the screen, and the backgrounds are read
      // from the phase that draws the text.
      if (blinks_between(result.drawn, result.hidden)) {
        draw(page.phase_drawn, result.drawn);
        draw(page.phase_hidden, result.hidden);
        page.phases.hidden = false;
      }
      draw(page.canvas, result.drawn);
      page.backgrounds.textContent = describe_backgrounds(image_of(page.canvas));
      page.canvas.setAttribute("aria-label", "The emulated " + adapter.label +
        " screen after BRIGHTBG ended with exit status " + result.status + ".");
      page.run.textContent = AGAIN;
      set_state("done", "Done on " + adapter.label + ": exit status " + result.status +
        fresh_words(result) + ". Press " + AGAIN + " to run it once more on the adapter picked " +
        "above, or pick another first.");
    } catch (error) {
      set_state("failed", "The run did not finish: " + error.message);
    }
  });
}

// BRIGHTKP's trial: the run with the keeper, then the one without, each on its own screen.
async function on_keeper_run(event) {
  event.preventDefault();
  await while_busy(async () => {
    set_state("loading", "Starting DOSBox-X…", page.keeper_progress);
    for (const run of KEEPER_RUNS) {
      run.said.textContent = "–";
      run.backgrounds.textContent = "–";
    }
    try {
      const fresh = [];
      for (const run of KEEPER_RUNS) {
        const result = await run_job({
          run: run.id, title: run.commands.join(", ") + " on a CGA", machine: KEEPER_MACHINE,
          files: [KEEPER_FILE, SAMPLES_FILE], commands: run.commands, canvas: run.canvas,
          progress: page.keeper_progress,
        });
        draw(run.canvas, result.drawn);
        const said = run.commands.includes("BRIGHTKP") ? result.outputs[0] : "";
        run.said.textContent = said ? said.replace(/\r\n/g, "\n") : "(BRIGHTKP not run)";
        run.backgrounds.textContent = describe_backgrounds(image_of(run.canvas)) +
          (blinks_between(result.drawn, result.hidden) ? ", the text blinking" : ", steady");
        run.canvas.setAttribute("aria-label", "The emulated CGA screen " + run.label +
          " after " + MODE_SET + ".");
        if (result.retried) fresh.push(run.label + fresh_words(result));
      }
      set_state("done", "Done: both runs on a CGA" + (fresh.length ? " (" + fresh.join("; ") +
        ")" : "") + ". Press " + page.keeper_run.textContent + " to run them again.",
      page.keeper_progress);
    } catch (error) {
      set_state("failed", "The runs did not finish: " + error.message, page.keeper_progress);
    }
  });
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
page.keeper_form.addEventListener("submit", on_keeper_run);
set_state("idle", "Pick an adapter and press Run.");
