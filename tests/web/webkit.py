"""WebKitGTK (Safari's engine) for the page tests: its MiniBrowser driven by WebKitWebDriver, the
classic W3C WebDriver over HTTP (urllib), on a private Xvfb display of its own, with the same
calls as browser.py's chromium: `connect()`, `page()` and `close()`, and a page that evaluates,
waits, moves the pointer, taps keys, keeps its console and takes screenshots. Its home, data and
caches are the test's own folder; connections beyond 127.0.0.1 go to a proxy that refuses them.

Classic WebDriver runs no script before the page's own and reports no console: the page's
scripts added here go into each document with the first script evaluated there (the probe counts
from then on), together with a watch on console.error, console.assert, uncaught errors and
rejections, refusals of the page's policy and failed loads of its elements, which every
evaluation brings back (what a document kept after its last evaluation, the next document of the
tab's session storage brings)."""

import asyncio
import base64
import contextlib
import glob
import json
import os
import select
import socket
import subprocess
import time
import urllib.error
import urllib.request

from browser import wait_until_true

# In the machine's multiarch folder (libwebkit2gtk-4.1-0's).
MINIBROWSER = (glob.glob('/usr/lib/*/webkit2gtk-4.1/MiniBrowser') or ['MiniBrowser'])[0]
SCREEN = '1600x1200x24'

# WebDriver's code points for the keys the tests tap.
KEY_POINTS = {'Escape': '\ue00c', 'F11': '\ue03b'}

# The page's console as the tests count it, kept by the page itself.
CONSOLE_WATCH = r'''
  // What a document kept after the last evaluation in it goes on to the next one (a reload).
  // (A blank page, of no origin, has no session storage.)
  let carried = [];
  try {
    carried = JSON.parse(sessionStorage.getItem('__console') || '[]');
    sessionStorage.removeItem('__console');
  } catch (e) {}
  const kept = window.__console = carried;
  addEventListener('pagehide', () => {
    try { if (kept.length) sessionStorage.setItem('__console', JSON.stringify(kept)); } catch (e) {}
  });
  const text = (args) => args.map((a) => (a instanceof Error ? a + '\n' + a.stack : String(a))).join(' ');
  for (const level of ['error', 'assert']) {
    const own = console[level];
    console[level] = function (...args) {
      if (level === 'error' || !args[0]) kept.push([level, text(level === 'assert' ? args.slice(1) : args)]);
      return own.apply(this, args);
    };
  }
  addEventListener('error', (e) => kept.push(['exception', e.error ? text([e.error]) :
    e.message || 'a failed load: ' + (e.target && (e.target.src || e.target.href))]), true);
  addEventListener('unhandledrejection', (e) => kept.push(['exception', text([e.reason])]));
  document.addEventListener('securitypolicyviolation',
    (e) => kept.push(['error', 'refused by ' + e.violatedDirective + ': ' + e.blockedURI]));
'''


def running_in_group(group):
    """Whether a process of this process group still runs (a zombie does not)."""
    for stat in glob.glob('/proc/[0-9]*/stat'):
        with contextlib.suppress(OSError, IndexError, ValueError):
            state, _, process_group = open(stat).read().rsplit(')', 1)[1].split()[:3]
            if int(process_group) == group and state != 'Z':
                return True
    return False


def end_group(process, limit=10):
    """Ends a process and every process it started: the browser's web and network processes
    outlive the driver a moment, writing into the case's home, and end before it is removed."""
    process.terminate()
    end = time.monotonic() + limit
    while running_in_group(process.pid) and time.monotonic() < end:
        time.sleep(0.02)
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, 9)
    process.wait()
    while running_in_group(process.pid) and time.monotonic() < end + 5:
        time.sleep(0.02)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class WebKit:
    """WebKitGTK's MiniBrowser on a private display; `page()` is its one window."""

    def __init__(self, scratch, extra_flags=()):
        home = os.path.join(scratch, 'home')
        runtime = os.path.join(scratch, 'runtime')
        no_plugins = os.path.join(scratch, 'no-media-plugins')
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        os.makedirs(no_plugins)
        self.log = open(os.path.join(scratch, 'webkit.log'), 'w+')
        self.flags = list(extra_flags)
        self.display = self.driver = None
        self.session = None
        self.env = {**os.environ, 'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
                    'XDG_CACHE_HOME': os.path.join(home, '.cache'),
                    'XDG_DATA_HOME': os.path.join(home, '.local', 'share'), 'XDG_RUNTIME_DIR': runtime,
                    # No session bus, accessibility bus or settings daemon of the machine's.
                    'DBUS_SESSION_BUS_ADDRESS': 'disabled:', 'NO_AT_BRIDGE': '1',
                    'GSETTINGS_BACKEND': 'memory', 'GDK_BACKEND': 'x11',
                    'MESA_SHADER_CACHE_DISABLE': 'true',
                    # The page plays no media: GStreamer's plugins are not scanned at every start.
                    'GST_PLUGIN_SYSTEM_PATH_1_0': no_plugins, 'GST_PLUGIN_PATH_1_0': no_plugins}

    def _start_display(self, limit):
        read, write = os.pipe()
        self.display = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', SCREEN, '-nolisten', 'tcp'],
            pass_fds=(write,), stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write)
        number = b''
        with open(read, 'rb', buffering=0) as pipe:
            while not number.endswith(b'\n'):
                if not select.select([pipe], [], [], limit)[0]:
                    raise RuntimeError('Xvfb gave no display')
                chunk = pipe.read(16)
                if not chunk:
                    raise RuntimeError('Xvfb did not start')
                number += chunk
        self.env['DISPLAY'] = ':' + number.decode().strip()

    async def connect(self, limit=30):
        self._start_display(limit)
        port = free_port()
        # A second request for a session replaces the first, should that one come through late.
        self.driver = subprocess.Popen(['WebKitWebDriver', f'--port={port}', '--replace-on-new-session'],
                                       stdout=self.log, stderr=subprocess.STDOUT,
                                       start_new_session=True, env=self.env)
        self.url = f'http://127.0.0.1:{port}'
        end = time.monotonic() + limit
        while True:
            with contextlib.suppress(OSError):
                await self.send('GET', '/status', limit=2)
                break
            if self.driver.poll() is not None or time.monotonic() > end:
                self.log.seek(0)
                raise RuntimeError('WebKitWebDriver did not start:\n' + self.log.read()[-3000:])
            await asyncio.sleep(0.05)
        # Anything but 127.0.0.1 goes to a port nothing listens on.
        refused = f'127.0.0.1:{free_port()}'
        capabilities = {'webkitgtk:browserOptions': {'binary': MINIBROWSER,
                                                     'args': ['--automation', *self.flags]},
                        'proxy': {'proxyType': 'manual', 'httpProxy': refused, 'sslProxy': refused,
                                  'noProxy': ['127.0.0.1']}}
        # The driver now and then leaves its first request for a session unanswered (it then
        # reports no session) and answers the next one; a browser starts in well under a second.
        for attempt in range(3):
            try:
                reply = await self.send('POST', '/session',
                                        {'capabilities': {'alwaysMatch': capabilities}}, limit=4)
                break
            except TimeoutError:
                if attempt == 2:
                    raise
        self.session = f'/session/{reply["sessionId"]}'

    async def send(self, method, path, body=None, limit=30):
        """A WebDriver command; its value, or the driver's error as a RuntimeError."""
        request = urllib.request.Request(
            self.url + path, method=method, headers={'Content-Type': 'application/json'},
            data=None if body is None else json.dumps(body).encode())
        try:
            reply = await asyncio.to_thread(lambda: json.load(urllib.request.urlopen(request, timeout=limit)))
        except urllib.error.HTTPError as e:
            error = json.load(e)['value']
            raise RuntimeError(f'{method} {path}: {error["error"]}: {error.get("message")}') from None
        return reply['value']

    async def page(self, width=1280, height=900):
        """The window, resized until its page is width x height CSS pixels."""
        page = Page(self)
        for _ in range(3):
            inner = await page.evaluate('[innerWidth, innerHeight]')
            if inner == [width, height]:
                break
            rect = await self.send('GET', self.session + '/window/rect')
            await self.send('POST', self.session + '/window/rect', {
                'width': rect['width'] + width - inner[0], 'height': rect['height'] + height - inner[1]})
        return page

    async def close(self):
        if self.session:
            with contextlib.suppress(Exception):
                await self.send('DELETE', self.session, limit=10)
        for process in (self.driver, self.display):
            if process is not None:
                end_group(process)
        self.log.close()


class Page:
    """The window: the console its documents keep, scripts evaluated, input performed."""

    def __init__(self, browser):
        self.browser = browser
        self.console = []  # (level, text)
        self.scripts = [CONSOLE_WATCH]

    async def send(self, method, path, body=None, limit=30):
        return await self.browser.send(method, self.browser.session + path, body, limit)

    async def add_script(self, source):
        """`source` runs in every document the window opens, before any script evaluated there."""
        self.scripts.append(source)

    async def evaluate(self, expression, limit=30):
        # The scripts go in once a document; the console it kept comes back with every answer.
        setup = ''.join(f'(() => {{ {s}\n}})();\n' for s in self.scripts)
        script = (f'if (!window.__console) {{ {setup} }}\n'
                  f'const value = await ({expression}\n);\n'
                  'return [value === undefined ? null : value, window.__console.splice(0)];')
        value, console, error = await self.send('POST', '/execute/async', {'args': [], 'script':
            f'const done = arguments[0]; (async () => {{ {script} }})().then((r) => done([...r, null]), '
            f'(e) => done([null, window.__console ? window.__console.splice(0) : [], e + \'\\n\' + (e && e.stack)]));'}, limit)
        self.console += [tuple(c) for c in console]
        if error:
            raise RuntimeError(f'{expression[:80]}: {error}')
        return value

    async def wait_for(self, expression, what, limit=10):
        """Until `expression` is true in the page; its value, or a failure naming `what`. A window
        between two documents (a reload) has none to evaluate in for a moment: asked again."""
        return await wait_until_true(self.evaluate, expression, what, limit, '/execute/async')

    async def open(self, url):
        await self.send('POST', '/url', {'url': url})

    async def perform(self, source):
        await self.send('POST', '/actions', {'actions': [source]})

    async def mouse(self, kind, x, y, buttons=0, button='none'):
        """As chromium's mouse events: a move (with the held button, if any), a press, a release."""
        steps = [{'type': 'pointerMove', 'x': int(x), 'y': int(y), 'origin': 'viewport'}]
        if kind != 'mouseMoved':
            steps.append({'type': {'mousePressed': 'pointerDown', 'mouseReleased': 'pointerUp'}[kind],
                          'button': 0})
        await self.perform({'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                            'actions': steps})

    async def tap_key(self, code, key, vk):
        point = KEY_POINTS[key]
        await self.perform({'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': point}, {'type': 'keyUp', 'value': point}]})

    async def screenshot(self, path):
        data = await self.send('GET', '/screenshot')
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def errors(self):
        return [c for c in self.console if c[0] in ('error', 'exception', 'assert')]
