// The page tests' eyes, put into the page before its own scripts: counts of what the page does
// (frames put on the canvas, pictures opened, wake-ups of the game's sleeps), and the canvas
// read back in the picture's own coordinates, wherever and however large the picture is shown.
(() => {
  const probe = window.__probe = { puts: 0, opens: 0, wakeups: 0, pictures: {} };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    probe.puts++;
    return put.apply(this, args);
  };
  const later = window.setTimeout;
  window.setTimeout = function (callback, ms, ...rest) {
    if (typeof callback !== 'function') return later.call(window, callback, ms, ...rest);
    return later.call(window, function (...args) { probe.wakeups++; return callback.apply(this, args); }, ms, ...rest);
  };
  // The game opens each picture it shows from the packed files, every frame.
  probe.watchOpens = () => {
    if (probe.watching) return true;
    if (typeof FS === 'undefined' || !FS.open) return false;
    const open = FS.open;
    FS.open = function (path, ...args) {
      if (String(path).toLowerCase().endsWith('.bmp')) probe.opens++;
      return open.call(FS, path, ...args);
    };
    return probe.watching = true;
  };
  probe.addPicture = (name, w, h, base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    probe.pictures[name] = { w, h, rgb: bytes };
  };
  const canvas = () => document.getElementById('screen');
  // Where the game puts its picture on a canvas of this size (a window's view fills it).
  probe.view = () => {
    const cw = canvas().width, ch = canvas().height;
    let w = cw, h = Math.floor(cw * 600 / 800);
    if (h > ch) { h = ch; w = Math.floor(ch * 800 / 600); }
    return { cw, ch, x: Math.floor((cw - w) / 2), y: Math.floor((ch - h) / 2), w, h };
  };
  // The canvas pixel in the middle of a picture pixel's span.
  const spot = (v, px, py) => [v.x + Math.floor((2 * px + 1) * v.w / 1600),
                               v.y + Math.floor((2 * py + 1) * v.h / 1200)];
  // A picture point on the page, in CSS pixels, for the pointer.
  probe.pagePoint = (px, py) => {
    const v = probe.view(), [cx, cy] = spot(v, px, py), r = canvas().getBoundingClientRect();
    return [r.left + (cx + 0.5) * r.width / v.cw, r.top + (cy + 0.5) * r.height / v.ch];
  };
  const shot = () => {
    const c = canvas();
    return c.getContext('2d', { alpha: false }).getImageData(0, 0, c.width, c.height).data;
  };
  // The share of a picture's opaque pixels (not the mask's magenta) the canvas shows at (x, y):
  // each shown, unchanged, by one at least of the canvas pixels its area covers, as the scaler
  // keeps it at any scale of 1 or more.
  const matchIn = (pixels, v, name, x, y, skip = []) => {
    const p = probe.pictures[name];
    let opaque = 0, same = 0;
    for (let py = 0; py < p.h; ++py) {
      const sy = y + py;
      if (sy < 0 || sy >= 600) continue;
      const y0 = v.y + Math.floor(sy * v.h / 600), y1 = Math.max(y0 + 1, v.y + Math.ceil((sy + 1) * v.h / 600));
      for (let px = 0; px < p.w; ++px) {
        const i = 3 * (py * p.w + px);
        const r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
        if (r === 255 && g === 0 && b === 255) continue;
        const sx = x + px;
        if (sx < 0 || sx >= 800) continue;
        if (skip.some(([kx, ky, kw, kh]) => sx >= kx && sx < kx + kw && sy >= ky && sy < ky + kh)) continue;
        const x0 = v.x + Math.floor(sx * v.w / 800), x1 = Math.max(x0 + 1, v.x + Math.ceil((sx + 1) * v.w / 800));
        ++opaque;
        found: for (let cy = y0; cy < y1; ++cy) {
          for (let cx = x0; cx < x1; ++cx) {
            const j = 4 * (cy * v.cw + cx);
            if (pixels[j] === r && pixels[j + 1] === g && pixels[j + 2] === b) { ++same; break found; }
          }
        }
      }
    }
    return opaque ? same / opaque : 0;
  };
  // The picture pixel the game sees for a pointer at this point of the page: the page gives the
  // game whole CSS pixels from the canvas's corner, which it maps to the canvas's pixels, and the
  // game those to the picture's.
  probe.landing = (clientX, clientY) => {
    const r = canvas().getBoundingClientRect(), v = probe.view();
    const clamp = (a, low, high) => Math.min(Math.max(a, low), high);
    const cx = clamp(Math.trunc(Math.trunc(clientX - r.left) * v.cw / r.width), 0, v.cw - 1);
    const cy = clamp(Math.trunc(Math.trunc(clientY - r.top) * v.ch / r.height), 0, v.ch - 1);
    return [Math.floor(clamp(cx - v.x, 0, v.w - 1) * 800 / v.w),
            Math.floor(clamp(cy - v.y, 0, v.h - 1) * 600 / v.h)];
  };
  probe.match = (name, x, y) => matchIn(shot(), probe.view(), name, x, y);
  // The best share of any of the pictures, anywhere along a row from x0 to x1.
  probe.bestAlong = (names, x0, x1, y) => {
    const pixels = shot(), v = probe.view();
    let best = 0;
    for (const name of names)
      for (let x = x0; x + probe.pictures[name].w <= x1; ++x)
        best = Math.max(best, matchIn(pixels, v, name, x, y));
    return best;
  };
  probe.bestOf = (names, x, y) => {
    const pixels = shot(), v = probe.view();
    return Math.max(...names.map((name) => matchIn(pixels, v, name, x, y)));
  };
  // The whole menu: the background with both buttons, each plain or lit.
  probe.menu = (buttons, startLit, exitLit) => {
    const pixels = shot(), v = probe.view();
    const [bx, startY, exitY, bw, bh] = buttons;
    return Math.min(
      matchIn(pixels, v, 'menuhatter', 0, 0, [[bx, startY, bw, bh], [bx, exitY, bw, bh]]),
      matchIn(pixels, v, startLit ? 'start2' : 'start1', bx, startY),
      matchIn(pixels, v, exitLit ? 'exit2' : 'exit1', bx, exitY));
  };
})();
