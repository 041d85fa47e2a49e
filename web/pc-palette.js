// The PC text palette and its colour nearest to a pixel: one copy for the page and its test.
"use strict";

// The 16 colours of the PC text palette, in colour-number order: name and 0xRRGGBB.
const PC_PALETTE = [
  ["black", 0x000000], ["blue", 0x0000AA], ["green", 0x00AA00], ["cyan", 0x00AAAA],
  ["red", 0xAA0000], ["magenta", 0xAA00AA], ["brown", 0xAA5500], ["light grey", 0xAAAAAA],
  ["dark grey", 0x555555], ["bright blue", 0x5555FF], ["bright green", 0x55FF55],
  ["bright cyan", 0x55FFFF], ["bright red", 0xFF5555], ["bright magenta", 0xFF55FF],
  ["yellow", 0xFFFF55], ["bright white", 0xFFFFFF],
];

// The colour number of the palette colour nearest to a pixel; emulators draw some colours a
// little off the palette.
function nearest_colour(r, g, b) {
  let best = 0;
  let best_distance = Infinity;
  PC_PALETTE.forEach(([, rgb], index) => {
    const dr = r - (rgb >> 16), dg = g - ((rgb >> 8) & 0xFF), db = b - (rgb & 0xFF);
    const distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  });
  return best;
}

// In the page this is a plain script whose names the page's own script uses; Node loads it as
// a module.
if (typeof module === "object") module.exports = { PC_PALETTE, nearest_colour };
