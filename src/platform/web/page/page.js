'use strict';
// The page around the game: the canvas the game's screen is put on, its size on the page, full
// screen, the settings kept in the page's storage, and what the page says when the game ends or
// cannot start. The game calls Module.page; the page calls the game's exported functions.

var Module = (function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const bar = document.getElementById('bar');
  const loading = document.getElementById('loading');
  const message = document.getElementById('message');
  const fullScreenButton = document.getElementById('full-screen');
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const settingsKey = 'magicbats.settings';
  let lastImage = null;
  let running = false;
  let errorShown = false;
  let keptOffline = false;

  // Offline once loaded: the service worker keeps the page's files. It is asked for once the
  // game shows its first frame (or its error): on a first visit its fetching every file again
  // would otherwise compete with the game's own start.
  function keepOffline() {
    if (keptOffline || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    keptOffline = true;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e.message));
  }

  // The canvas at its own pixels' size (the screen's pixels, devicePixelRatio to a CSS pixel),
  // made smaller only where the page cannot hold it, its proportions kept; in full screen, or
  // covering the page, as large as the screen holds (exactly the screen once the game has
  // followed its size).
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.width / ratio, h = canvas.height / ratio;
    const whole = stage.classList.contains('covering') || document.fullscreenElement === stage;
    const roomW = whole ? window.innerWidth : document.documentElement.clientWidth;
    const roomH = whole ? window.innerHeight : window.innerHeight - bar.offsetHeight - 16;
    const fit = Math.min(whole ? Infinity : 1, roomW / w, Math.max(roomH, 100) / h);
    canvas.style.width = (w * fit) + 'px';
    canvas.style.height = (h * fit) + 'px';
  }

  function call(name, ...args) {
    if (running && Module['_' + name]) Module['_' + name](...args);
  }

  function lockEscape() {
    if (navigator.keyboard && navigator.keyboard.lock)
      navigator.keyboard.lock(['Escape']).catch(() => {});
  }

  // The browser grants full screen only just after a key or a click.
  function requestFullScreen() {
    stage.requestFullscreen({ navigationUI: 'hide' }).then(lockEscape, () => {
      stage.classList.remove('covering');
      layout();
      call('magicbats_full_screen_ended');
    });
  }

  function upgradeOnGesture() {
    const upgrade = () => {
      removeEventListener('pointerdown', upgrade, true);
      removeEventListener('keydown', upgrade, true);
      if (stage.classList.contains('covering')) requestFullScreen();
    };
    addEventListener('pointerdown', upgrade, true);
    addEventListener('keydown', upgrade, true);
  }

  function showMessage(title, text, isError) {
    document.getElementById('play-again').textContent = isError ? 'Try again' : 'Play again';
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-text').textContent = text;
    message.classList.toggle('error', isError);
    message.hidden = false;
    loading.hidden = true;
  }

  function hideGame() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    stage.classList.remove('covering');
    stage.hidden = true;
    bar.hidden = true;
    fullScreenButton.disabled = true;
  }

  const page = {
    openCanvas(w, h) {
      canvas.width = w;
      canvas.height = h;
      lastImage = null;
      layout();
    },
    putRows(bytes, w, h, first, end) {
      const image = new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, w * h * 4), w, h);
      context.putImageData(image, 0, 0, 0, first, w, end - first);
      lastImage = image;
      if (!loading.hidden) {
        loading.hidden = true;
        performance.mark('magicbats-first-frame');
        keepOffline();
      }
    },
    closeCanvas() {},
    setTitle(text) { document.title = text; },
    pixelRatio() { return window.devicePixelRatio || 1; },
    screenSize() { return [Math.round(screen.width * page.pixelRatio()), Math.round(screen.height * page.pixelRatio())]; },
    pageSize() { return [Math.round(innerWidth * page.pixelRatio()), Math.round(innerHeight * page.pixelRatio())]; },
    hidden() { return document.visibilityState === 'hidden'; },
    // Covering the page is the game's full screen until the browser grants its own: the game
    // takes the page's size, not the screen's, which a window is smaller than.
    inFullScreen() { return document.fullscreenElement === stage || stage.classList.contains('covering'); },
    enterFullScreen() {
      if (page.inFullScreen()) return;
      if (navigator.userActivation && !navigator.userActivation.isActive) {
        stage.classList.add('covering');
        layout();
        upgradeOnGesture();
        call('magicbats_page_resized');
        return;
      }
      requestFullScreen();
    },
    leaveFullScreen() {
      stage.classList.remove('covering');
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      layout();
    },
    storedSettings() {
      try { return localStorage.getItem(settingsKey); } catch (e) { return null; }
    },
    storeSettings(text) {
      try { localStorage.setItem(settingsKey, text); } catch (e) { console.warn('settings not kept:', e.message); }
    },
    showError(text) {
      errorShown = true;
      hideGame();
      keepOffline();
      showMessage('Magic Bats could not go on', text, true);
    },
  };

  document.addEventListener('fullscreenchange', () => {
    layout();
    if (document.fullscreenElement !== stage) call('magicbats_full_screen_ended');
    call('magicbats_page_resized');
  });
  document.addEventListener('visibilitychange', () => call('magicbats_page_hidden', page.hidden() ? 1 : 0));
  addEventListener('resize', () => {
    layout();
    call('magicbats_page_resized');
  });
  // A canvas the browser dropped (low memory, a lost GPU) comes back blank: the last frame is
  // put again.
  canvas.addEventListener('contextrestored', () => {
    if (lastImage && lastImage.data.buffer.byteLength) context.putImageData(lastImage, 0, 0);
  });
  // The right button casts too: no menu over the canvas.
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  fullScreenButton.addEventListener('click', () => call('magicbats_full_screen_button'));
  document.getElementById('play-again').addEventListener('click', () => location.reload());

  return {
    canvas,
    page,
    arguments: ['--error-window'],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onRuntimeInitialized() {
      performance.mark('magicbats-started');
      running = true;
      fullScreenButton.disabled = false;
      canvas.focus();
    },
    onExit(status) {
      running = false;
      hideGame();
      if (status === 0) {
        showMessage('Magic Bats has ended', 'Thank you for playing.', false);
      } else if (!errorShown) {
        showMessage('Magic Bats could not go on', 'The game ended with status ' + status + '.', true);
      }
      document.title = 'Magic Bats (ended)';
      document.getElementById('play-again').focus();
    },
    onAbort(what) {
      running = false;
      hideGame();
      showMessage('Magic Bats stopped', String(what), true);
    },
  };
})();
