// SPDX-License-Identifier: MIT
'use strict';
// The 80x25 screen on a canvas, cell by cell from the looks the game gives. Box-drawing and
// block pictures are drawn as shapes so that they join whatever fonts the visitor has; the
// rest come from a monospace font. The canvas takes the largest size that fits, in device
// pixels; the cells' edges fall on whole pixels, so a cell may be a pixel wider than the next.

const ScreenCanvas = (() => {
  const rows = 25;
  const columns = 80;
  const cellWidth = 9;  // the VGA's text mode: 9x16 cells, 720x400 in all
  const cellHeight = 16;
  const lookBytes = 8;  // picture (4 bytes), foreground, background, flags, unused
  const lookBold = 1;
  const lookReverse = 2;
  const lookUnderline = 4;
  // The VGA's 16 colours, in the terminal's order (red before blue), as the game's looks name them.
  const palette = [
    '#000000', '#aa0000', '#00aa00', '#aa5500', '#0000aa', '#aa00aa', '#00aaaa', '#aaaaaa',
    '#555555', '#ff5555', '#55ff55', '#ffff55', '#5555ff', '#ff55ff', '#55ffff', '#ffffff',
  ];
  // A monochrome display: black, normal and bright.
  const monoNormal = '#aaaaaa';
  const monoBright = '#ffffff';

  // The arms of the box-drawing pictures: up, right, down, left; 1 a single line, 2 a double.
  const boxArms = new Map([
    [0x2500, [0, 1, 0, 1]], [0x2502, [1, 0, 1, 0]], [0x250c, [0, 1, 1, 0]], [0x2510, [0, 0, 1, 1]],
    [0x2514, [1, 1, 0, 0]], [0x2518, [1, 0, 0, 1]], [0x251c, [1, 1, 1, 0]], [0x2524, [1, 0, 1, 1]],
    [0x252c, [0, 1, 1, 1]], [0x2534, [1, 1, 0, 1]], [0x253c, [1, 1, 1, 1]],
    [0x2550, [0, 2, 0, 2]], [0x2551, [2, 0, 2, 0]], [0x2552, [0, 2, 1, 0]], [0x2553, [0, 1, 2, 0]],
    [0x2554, [0, 2, 2, 0]], [0x2555, [0, 0, 1, 2]], [0x2556, [0, 0, 2, 1]], [0x2557, [0, 0, 2, 2]],
    [0x2558, [1, 2, 0, 0]], [0x2559, [2, 1, 0, 0]], [0x255a, [2, 2, 0, 0]], [0x255b, [1, 0, 0, 2]],
    [0x255c, [2, 0, 0, 1]], [0x255d, [2, 0, 0, 2]], [0x255e, [1, 2, 1, 0]], [0x255f, [2, 1, 2, 0]],
    [0x2560, [2, 2, 2, 0]], [0x2561, [1, 0, 1, 2]], [0x2562, [2, 0, 2, 1]], [0x2563, [2, 0, 2, 2]],
    [0x2564, [0, 2, 1, 2]], [0x2565, [0, 1, 2, 1]], [0x2566, [0, 2, 2, 2]], [0x2567, [1, 2, 0, 2]],
    [0x2568, [2, 1, 0, 1]], [0x2569, [2, 2, 0, 2]], [0x256a, [1, 2, 1, 2]], [0x256b, [2, 1, 2, 1]],
    [0x256c, [2, 2, 2, 2]],
  ]);
  // Block pictures as parts of the cell: left, top, width and height.
  const blocks = new Map([
    [0x2580, [0, 0, 1, 0.5]], [0x2584, [0, 0.5, 1, 0.5]], [0x2588, [0, 0, 1, 1]],
    [0x258c, [0, 0, 0.5, 1]], [0x2590, [0.5, 0, 0.5, 1]], [0x25a0, [2 / 9, 4 / 16, 5 / 9, 8 / 16]],
  ]);
  const shades = new Map([[0x2591, 0.25], [0x2592, 0.5], [0x2593, 0.75]]);

  class ScreenCanvas {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.scale = 0;
      this.drawn = null;  // the looks on the canvas, byte for byte
    }

    // The largest scale of the picture that fits the space given in CSS pixels, in device
    // pixels per pixel of the 720x400 picture (a fraction). Returns true when the canvas
    // changed size (everything is drawn again).
    fit(width, height) {
      const ratio = window.devicePixelRatio || 1;
      const scale = Math.max(0.1, Math.min((width * ratio) / (columns * cellWidth), (height * ratio) / (rows * cellHeight)));
      const pixelWidth = Math.floor(columns * cellWidth * scale);
      const pixelHeight = Math.floor(rows * cellHeight * scale);
      if (pixelWidth === this.canvas.width && pixelHeight === this.canvas.height && this.scale !== 0) return false;
      this.scale = scale;
      this.canvas.width = pixelWidth;
      this.canvas.height = pixelHeight;
      this.canvas.style.width = `${pixelWidth / ratio}px`;
      this.canvas.style.height = `${pixelHeight / ratio}px`;
      this.drawn = null;
      return true;
    }

    // looks: rows*columns looks as the game lays them out. Draws the cells that differ from
    // the last drawing.
    draw(looks) {
      const fresh = this.drawn === null;
      if (fresh) this.drawn = new Uint8Array(looks.length);
      const view = new DataView(looks.buffer, looks.byteOffset, looks.byteLength);
      for (let i = 0; i < rows * columns; ++i) {
        const at = i * lookBytes;
        let same = !fresh;
        for (let b = 0; b < lookBytes && same; ++b) same = this.drawn[at + b] === looks[at + b];
        if (same) continue;
        this.drawn.set(looks.subarray(at, at + lookBytes), at);
        const look = {
          picture: view.getUint32(at, true),
          foreground: view.getInt8(at + 4),
          background: view.getInt8(at + 5),
          flags: view.getUint8(at + 6),
        };
        this.drawCell(i % columns, Math.floor(i / columns), look);
      }
    }

    colours(look) {
      if (look.foreground >= 0) return [palette[look.foreground], palette[look.background]];
      const ink = look.flags & lookBold ? monoBright : monoNormal;
      return look.flags & lookReverse ? ['#000000', ink] : [ink, '#000000'];
    }

    drawCell(column, row, look) {
      const c = this.context;
      const s = this.scale;
      const x = Math.round(column * cellWidth * s);
      const y = Math.round(row * cellHeight * s);
      const w = Math.round((column + 1) * cellWidth * s) - x;
      const h = Math.round((row + 1) * cellHeight * s) - y;
      const line = ScreenCanvas.lineWidth(s);
      const [ink, paper] = this.colours(look);
      c.fillStyle = paper;
      c.fillRect(x, y, w, h);
      c.fillStyle = ink;
      const p = look.picture;
      if (boxArms.has(p)) {
        this.drawBox(x, y, w, h, line, boxArms.get(p));
      } else if (blocks.has(p)) {
        const [left, top, width, height] = blocks.get(p);
        c.fillRect(x + Math.round(left * w), y + Math.round(top * h), Math.round(width * w), Math.round(height * h));
      } else if (shades.has(p)) {
        c.globalAlpha = shades.get(p);
        c.fillRect(x, y, w, h);
        c.globalAlpha = 1;
      } else if (p !== 0x20 && p !== 0) {
        c.font = `${h * 0.8}px "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace`;
        c.textAlign = 'center';
        c.textBaseline = 'middle';
        c.fillText(String.fromCodePoint(p), x + w / 2, y + h / 2 + s);
      }
      if (look.flags & lookUnderline) c.fillRect(x, y + h - line, w, line);
    }

    // The lines of a box-drawing picture: each arm runs from its edge of the cell to the
    // centre, double arms as two lines that stop where they meet the lines across them.
    drawBox(x, y, w, h, line, arms) {
      const t = line;              // a line's thickness
      const d = line;              // a double line's two lines lie d either side of the centre
      const cx = x + Math.floor(w / 2);
      const cy = y + Math.floor(h / 2);
      const c = this.context;
      // How far past the centre (toward its arm) a line on the side `same` of an arm starts.
      const start = (same, other) => (same === 2 ? d : same === 1 ? 0 : other === 2 ? -d : 0);
      // Directions: 0 up, 1 right, 2 down, 3 left; the arms across are (d+3)%4 and (d+1)%4.
      for (let dir = 0; dir < 4; ++dir) {
        const weight = arms[dir];
        if (weight === 0) continue;
        const sideA = arms[(dir + 3) % 4];  // left of up, up of right, right of down, down of left
        const sideB = arms[(dir + 1) % 4];
        const lines = [];
        if (weight === 1) {
          // Across a double line, a single one stops at its near line where it ends there (a
          // tee), and runs on to the far line at a corner or where it crosses.
          const tee = sideA !== 0 && sideB !== 0 && arms[(dir + 2) % 4] === 0;
          lines.push([0, sideA === 2 || sideB === 2 ? (tee ? d : -d) : 0]);
        } else {
          lines.push([-d, start(sideA, sideB)], [d, start(sideB, sideA)]);
        }
        // Each line covers the whole width of the line it meets, so that corners are square.
        const half = Math.floor(t / 2);
        for (const [offset, from] of lines) {
          if (dir === 0) c.fillRect(cx + offset - half, y, t, cy - from - half + t - y);
          if (dir === 1) c.fillRect(cx + from - half, cy + offset - half, x + w - (cx + from - half), t);
          if (dir === 2) c.fillRect(cx - offset - half, cy + from - half, t, y + h - (cy + from - half));
          if (dir === 3) c.fillRect(x, cy - offset - half, cx - from - half + t - x, t);
        }
      }
    }
  }

  // A line's thickness in device pixels: a pixel of the picture, rounded, and at least one.
  ScreenCanvas.lineWidth = (scale) => Math.max(1, Math.round(scale));
  ScreenCanvas.rows = rows;
  ScreenCanvas.columns = columns;
  ScreenCanvas.lookBytes = lookBytes;
  return ScreenCanvas;
})();
