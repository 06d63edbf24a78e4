// SPDX-License-Identifier: MIT
'use strict';
// The box-drawing pictures as the page draws them, at several scales (fractions too): each arm reaches its
// edge of the cell with as many lines as it has (so neighbours join), and the lines inside
// the cell join as the PC's glyphs do (the pieces of ink are counted).
// Usage: node box_drawing_test.js PAGE_DIR CHROMIUM
const { serve, launch } = require('./harness');

// Code point, then the pieces of ink the picture is made of.
const pictures = [
  ['─', 1], ['│', 1], ['┌', 1], ['┐', 1], ['└', 1], ['┘', 1], ['├', 1], ['┤', 1], ['┬', 1], ['┴', 1],
  ['┼', 1], ['═', 2], ['║', 2], ['╔', 2], ['╗', 2], ['╚', 2], ['╝', 2], ['╒', 1], ['╓', 1], ['╕', 1],
  ['╖', 1], ['╘', 1], ['╙', 1], ['╛', 1], ['╜', 1], ['╞', 1], ['╡', 1], ['╟', 2], ['╢', 2], ['╠', 3],
  ['╣', 3], ['╦', 3], ['╩', 3], ['╤', 2], ['╥', 1], ['╧', 2], ['╨', 1], ['╪', 1], ['╫', 1], ['╬', 4],
];
// The lines on each edge (up, right, down, left): 1 for a single arm, 2 for a double.
const arms = {
  '─': '0101', '│': '1010', '┌': '0110', '┐': '0011', '└': '1100', '┘': '1001', '├': '1110',
  '┤': '1011', '┬': '0111', '┴': '1101', '┼': '1111', '═': '0202', '║': '2020', '╔': '0220',
  '╗': '0022', '╚': '2200', '╝': '2002', '╒': '0210', '╓': '0120', '╕': '0012', '╖': '0021',
  '╘': '1200', '╙': '2100', '╛': '1002', '╜': '2001', '╞': '1210', '╡': '1012', '╟': '2120',
  '╢': '2021', '╠': '2220', '╣': '2022', '╦': '0222', '╩': '2202', '╤': '0212', '╥': '0121',
  '╧': '1202', '╨': '2101', '╪': '1212', '╫': '2121', '╬': '2222',
};

// In the page: the ink of one picture drawn alone at a scale, as rows of 0 and 1.
function inkOf(picture, scale) {
  const canvas = document.createElement('canvas');
  const screen = new ScreenCanvas(canvas);
  screen.scale = scale;
  canvas.width = Math.round(9 * scale);
  canvas.height = Math.round(16 * scale);
  screen.drawCell(0, 0, { picture: picture.codePointAt(0), foreground: 15, background: 0, flags: 0 });
  const { data } = screen.context.getImageData(0, 0, canvas.width, canvas.height);
  const rows = [];
  for (let y = 0; y < canvas.height; ++y) {
    const row = [];
    for (let x = 0; x < canvas.width; ++x) row.push(data[(y * canvas.width + x) * 4] > 128 ? 1 : 0);
    rows.push(row);
  }
  return rows;
}

function pieces(ink) {
  const h = ink.length;
  const w = ink[0].length;
  const seen = ink.map((row) => row.map(() => false));
  let count = 0;
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      if (!ink[y][x] || seen[y][x]) continue;
      ++count;
      const stack = [[x, y]];
      seen[y][x] = true;
      while (stack.length > 0) {
        const [px, py] = stack.pop();
        for (const [nx, ny] of [[px + 1, py], [px - 1, py], [px, py + 1], [px, py - 1]]) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink[ny][nx] || seen[ny][nx]) continue;
          seen[ny][nx] = true;
          stack.push([nx, ny]);
        }
      }
    }
  }
  return count;
}

// Runs of ink along a line of pixels.
function runs(line) {
  return line.filter((v, i) => v && !line[i - 1]).length;
}

function edges(ink) {
  const column = (x) => ink.map((row) => row[x]);
  return [runs(ink[0]), runs(column(ink[0].length - 1)), runs(ink[ink.length - 1]), runs(column(0))].join('');
}

async function main() {
  const [pageDir, chromium] = process.argv.slice(2);
  const server = await serve(pageDir);
  const { browser, close } = await launch(chromium);
  const faults = [];
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForFunction(() => typeof ScreenCanvas === 'function', { timeout: 20000 });
    for (const scale of [1, 1.5, 2, 2.4, 3, 3.7]) {
      for (const [picture, expected] of pictures) {
        const ink = await page.evaluate(inkOf, picture, scale);
        const got = pieces(ink);
        if (got !== expected) faults.push(`${picture} at scale ${scale}: ${got} pieces of ink, not ${expected}`);
        const edge = edges(ink);
        if (edge !== arms[picture]) faults.push(`${picture} at scale ${scale}: lines on the edges ${edge}, not ${arms[picture]}`);
      }
    }
  } finally {
    await close();
    server.close();
  }
  if (faults.length > 0) {
    console.error(`FAILED:\n${faults.join('\n')}`);
    process.exit(1);
  }
  console.log(`${pictures.length} box-drawing pictures at scales 1 to 3.7, fractions too: every arm meets its edge, every join holds`);
}

main().catch((e) => {
  console.error(`FAILED: ${e.stack}`);
  process.exit(1);
});
