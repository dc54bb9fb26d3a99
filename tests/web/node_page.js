// The page the unit tests run in under node, which has none: the game's page calls
// (Module.page) with a screen of 1920 x 1080 at one pixel to a CSS pixel, and a canvas that keeps
// what was put on it; a document holding only that canvas, as an event target, so the library's
// drivers hear the kit's pointer, buttons and keys through the same events a browser sends.
(() => {
  // A browser takes a capture flag of any type, as emscripten passes it (1 or 0).
  class Target extends EventTarget {
    addEventListener(type, listener, capture) { super.addEventListener(type, listener, !!capture); }
    removeEventListener(type, listener, capture) { super.removeEventListener(type, listener, !!capture); }
  }
  const canvas = new Target();
  canvas.width = 800;
  canvas.height = 600;
  canvas.pixels = new Uint8ClampedArray(800 * 600 * 4);
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, x: 0, y: 0, width: canvas.width,
    height: canvas.height, right: canvas.width, bottom: canvas.height });
  const doc = new Target();
  doc.querySelector = (selector) => (selector === '#screen' ? canvas : null);
  doc.getElementById = (id) => (id === 'screen' ? canvas : null);
  doc.visibilityState = 'visible';
  globalThis.document = doc;
  // The window, whose blur lets go of held keys (the build runs only under node: no browser
  // check looks at it).
  globalThis.window = new Target();

  Module.canvas = canvas;
  Module.page = {
    openCanvas(w, h) {
      canvas.width = w;
      canvas.height = h;
      canvas.pixels = new Uint8ClampedArray(w * h * 4);
    },
    putRows(bytes, w, h, first, end) {
      canvas.pixels.set(bytes.subarray(first * w * 4, end * w * 4), first * w * 4);
    },
    closeCanvas() {},
    setTitle(text) { doc.title = text; },
    pixelRatio() { return 1; },
    screenSize() { return [1920, 1080]; },
    pageSize() { return [1920, 1080]; },
    hidden() { return false; },
    inFullScreen() { return false; },
    enterFullScreen() {},
    leaveFullScreen() {},
    storedSettings() { return null; },
    storeSettings() {},
    showError(text) { console.error(text); },
  };

  // What the kit sends (tests/kit/web.cpp): a browser's event, on the canvas or the document.
  const buttonsDown = { value: 0 };
  Module.testInput = {
    mouse(type, x, y, button) {
      const bit = [0, 1, 4, 2][button] || 0;
      if (type === 'mousedown') buttonsDown.value |= bit;
      if (type === 'mouseup') buttonsDown.value &= ~bit;
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.assign(event, { clientX: x, clientY: y, screenX: x, screenY: y, movementX: 0,
        movementY: 0, buttons: buttonsDown.value, button: Math.max(0, bit >> 1), ctrlKey: false,
        shiftKey: false, altKey: false, metaKey: false });
      (type === 'mouseup' ? doc : canvas).dispatchEvent(event);
    },
    key(type, code, key) {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.assign(event, { code, key, location: 0, repeat: false, ctrlKey: false,
        shiftKey: false, altKey: false, metaKey: false, charCode: 0, keyCode: 0, which: 0,
        locale: '' });
      doc.dispatchEvent(event);
    },
    pixel(x, y) {
      const i = 4 * (y * canvas.width + x), p = canvas.pixels;
      return (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    },
    size() { return [canvas.width, canvas.height]; },
  };
})();
