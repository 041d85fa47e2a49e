// One DOSBox-X session in this Node process: start DOS, run an autoexec, collect the files it left.
// Usage: node session.js REQUEST.json RESULT.json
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

const EMULATORS_DIR = path.join(__dirname, "../../../node_modules/emulators");
const SETTLE_MS = 150;  // after the end marker, before the file system is read

const [requestFile, resultFile] = process.argv.slice(2);
const request = JSON.parse(fs.readFileSync(requestFile, "utf8"));
const started = Date.now();
let finished = false;

function finish(result) {
  if (finished) return;
  finished = true;
  result.elapsed_ms = Date.now() - started;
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
    "[cpu]", `cputype=${request.cputype || "auto"}`,
    "[sblaster]", "sbtype=none",
    "[speaker]", "pcspeaker=false", "tandy=off",
    "[serial]", "serial1=disabled", "serial2=disabled",
    "[autoexec]", "@echo off", "mount c .", "c:", ...request.autoexec,
    `echo ${request.marker}`,
    "",
  ].join("\n");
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

  let console_text = "";
  let frames = 0;
  const ended = new Promise((resolve) => {
    ci.events().onStdout((text) => {
      console_text += text;
      if (console_text.includes(request.marker)) resolve(true);
    });
  });
  ci.events().onFrame(() => { frames++; });
  ci.events().onMessage((type, ...args) => {
    const text = args.map(String).join(" ");
    if (type === "error" && /RuntimeError/.test(text)) failure(text);
  });
  const limit = new Promise((resolve) => setTimeout(() => resolve(false), request.limit_ms));
  if (!(await Promise.race([ended, limit]))) {
    finish({ outcome: "timeout", console: console_text });
    return;
  }
  await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));

  // Only files the tree lists can be read: a read of a missing file never settles.
  const given = new Set(request.files.map((f) => f.name.toUpperCase()));
  const tree = await ci.fsTree();
  const files = {};
  for (const node of tree.nodes || []) {
    if (node.nodes !== null || given.has(node.name.toUpperCase())) continue;
    files[node.name.toUpperCase()] = Buffer.from(await ci.fsReadFile(node.name)).toString("base64");
  }

  const result = { outcome: "done", files, console: console_text };
  if (request.screenshot) {
    const frameSeen = frames;
    const deadline = Date.now() + 2000;
    while (frames < frameSeen + 2 && Date.now() < deadline)
      await new Promise((resolve) => setTimeout(resolve, 20));
    const shot = await ci.screenshot();
    fs.writeFileSync(request.screenshot, Buffer.from(shot.data.buffer, shot.data.byteOffset,
                                                     shot.data.byteLength));
    result.screenshot = { width: shot.width, height: shot.height };
  }
  finish(result);
}

main().catch(failure);
