// Reads text-screen colours out of an RGBA screenshot, and writes screenshots as PNG files.
"use strict";
const fs = require("fs");
const zlib = require("zlib");

// The 16 colours of the PC text palette, by colour number.
const PALETTE = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];
const COLOUR_NAMES = [
  "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
  "dark grey", "bright blue", "bright green", "bright cyan", "bright red", "bright magenta",
  "yellow", "bright white",
];

// The palette colour nearest to an RGB value (emulators quantise, e.g. 50FC50 for 55FF55).
function nearest(r, g, b) {
  let best = 0;
  let bestDistance = Infinity;
  PALETTE.forEach(([pr, pg, pb], n) => {
    const d = (r - pr) ** 2 + (g - pg) ** 2 + (b - pb) ** 2;
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  });
  return best;
}

// Counts of palette colours over the character cells [col, col + count) of a text row.
function cellColours(shot, cell, row, col, count) {
  const counts = new Array(16).fill(0);
  for (let y = row * cell.height; y < (row + 1) * cell.height; y++) {
    for (let x = col * cell.width; x < (col + count) * cell.width; x++) {
      const i = (y * shot.width + x) * 4;
      counts[nearest(shot.data[i], shot.data[i + 1], shot.data[i + 2])]++;
    }
  }
  return counts;
}

// The most and the second most frequent colour of a span: its background and foreground.
function dominantColours(counts) {
  const order = counts.map((n, colour) => [n, colour]).sort((a, b) => b[0] - a[0]);
  return { background: order[0][1], foreground: order[1][0] > 0 ? order[1][1] : null };
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function pngChunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
}

function writePng(file, shot) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(shot.width, 0);
  header.writeUInt32BE(shot.height, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  const stride = shot.width * 4;
  const raw = Buffer.alloc((stride + 1) * shot.height);
  for (let y = 0; y < shot.height; y++) {
    raw[y * (stride + 1)] = 0;  // no filter
    Buffer.from(shot.data.buffer, shot.data.byteOffset + y * stride, stride)
      .copy(raw, y * (stride + 1) + 1);
  }
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", zlib.deflateSync(raw)),
    pngChunk("IEND", Buffer.alloc(0)),
  ]));
}

module.exports = { COLOUR_NAMES, nearest, cellColours, dominantColours, writePng };
