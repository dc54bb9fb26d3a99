"""The kit the page tests and the page benchmark share: a static server on 127.0.0.1 for a
folder, headless Debian chromium in a fresh profile, and a page driven through the DevTools
protocol (over python3-websockets). Everything lives in one temporary folder, removed at the end.
Waits are for an observable state, each with a time limit; none is a fixed sleep."""

import asyncio
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import shutil
import socketserver
import subprocess
import tempfile
import threading
import time

import websockets

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Server:
    """A static server for `folder` on 127.0.0.1, on a free port, in a thread of this process."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = socketserver.ThreadingTCPServer(('127.0.0.1', 0), handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path=''):
        return f'http://127.0.0.1:{self.port}/{path}'

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def log_message(self, *args):
        pass


def chromium_flags(profile):
    flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--no-default-browser-check', '--mute-audio', f'--user-data-dir={profile}',
             '--remote-debugging-port=0', '--window-size=1280,900']
    if os.geteuid() == 0:
        flags.append('--no-sandbox')  # chromium's sandbox refuses to run as root
    return flags



async def wait_until_true(evaluate, expression, what, limit, again_on=None):
    """Until `expression` is true in the page; its value, or a failure naming `what`. An error
    whose text holds `again_on` (a page between two documents has no realm to evaluate in for a
    moment) is asked again."""
    end = time.monotonic() + limit
    while True:
        try:
            value = await evaluate(expression)
        except RuntimeError as e:
            if again_on is None or again_on not in str(e) or time.monotonic() > end:
                raise
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f'{what}: not within {limit} s')
        await asyncio.sleep(0.02)


async def close_browser(browser, ws):
    """After the browser was asked to close: its connection closed, the browser waited for (its
    whole process group killed after 10 s), its log closed."""
    with contextlib.suppress(Exception):
        await ws.close()
    try:
        browser.process.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(browser.process.pid, 9)
        browser.process.wait()
    browser.log.close()

class Browser:
    """Headless chromium with a fresh profile; `page()` opens a tab driven over the protocol."""

    def __init__(self, scratch, extra_flags=()):
        self.scratch = scratch
        self.profile = os.path.join(scratch, 'profile')
        os.makedirs(self.profile)
        self.log = open(os.path.join(scratch, 'chromium.log'), 'w+')
        # Its crash reports, caches and settings go to the test's own home, never the user's.
        home = os.path.join(scratch, 'home')
        os.makedirs(home)
        env = {**os.environ, 'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
               'XDG_CACHE_HOME': os.path.join(home, '.cache')}
        self.process = subprocess.Popen(
            ['chromium', *chromium_flags(self.profile), *extra_flags, 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=self.log, start_new_session=True, env=env)
        self.ws = None
        self.next_id = 0
        self.replies = {}
        self.listeners = []

    async def connect(self, limit=30):
        port_file = os.path.join(self.profile, 'DevToolsActivePort')
        end = time.monotonic() + limit
        while not os.path.exists(port_file) or len(open(port_file).read().split('\n')) < 2:
            if self.process.poll() is not None or time.monotonic() > end:
                self.log.seek(0)
                raise RuntimeError('chromium did not start:\n' + self.log.read()[-3000:])
            await asyncio.sleep(0.02)
        port, path = open(port_file).read().split('\n')[:2]
        self.ws = await websockets.connect(f'ws://127.0.0.1:{port}{path}', max_size=None)
        self.reader = asyncio.ensure_future(self._read())

    async def _read(self):
        async for text in self.ws:
            message = json.loads(text)
            if 'id' in message:
                future = self.replies.pop(message['id'], None)
                if future and not future.done():
                    future.set_result(message)
            else:
                for listener in list(self.listeners):
                    listener(message)

    async def send(self, method, params=None, session=None, limit=30):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        future = asyncio.get_event_loop().create_future()
        self.replies[self.next_id] = future
        await self.ws.send(json.dumps(message))
        reply = await asyncio.wait_for(future, limit)
        if 'error' in reply:
            raise RuntimeError(f'{method}: {reply["error"]}')
        return reply.get('result', {})

    async def page(self):
        target = (await self.send('Target.createTarget', {'url': 'about:blank'}))['targetId']
        session = (await self.send('Target.attachToTarget',
                                   {'targetId': target, 'flatten': True}))['sessionId']
        page = Page(self, target, session)
        await page.start()
        return page

    async def close(self):
        with contextlib.suppress(Exception):
            await self.send('Browser.close', limit=5)
        await close_browser(self, self.ws)


class Page:
    """One tab: its console and exceptions are kept, scripts evaluated, input dispatched."""

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.console = []  # (level, text)
        browser.listeners.append(self._event)

    def _event(self, message):
        if message.get('sessionId') != self.session:
            return
        method, params = message['method'], message.get('params', {})
        if method == 'Runtime.consoleAPICalled':
            text = ' '.join(str(a.get('value', a.get('description', ''))) for a in params['args'])
            self.console.append((params['type'], text))
        elif method == 'Runtime.exceptionThrown':
            details = params['exceptionDetails']
            text = details.get('exception', {}).get('description', details.get('text'))
            self.console.append(('exception', text))
        elif method == 'Log.entryAdded':
            entry = params['entry']
            self.console.append((entry['level'], entry['text'] + ' ' + entry.get('url', '')))

    async def send(self, method, params=None, limit=30):
        return await self.browser.send(method, params, self.session, limit)

    async def start(self):
        for domain in ('Page', 'Runtime', 'Log'):
            await self.send(domain + '.enable')

    async def add_script(self, source):
        """`source` runs in every document the tab opens, before the page's own scripts."""
        await self.send('Page.addScriptToEvaluateOnNewDocument', {'source': source})

    async def evaluate(self, expression, limit=30):
        result = await self.send('Runtime.evaluate', {
            'expression': expression, 'returnByValue': True, 'awaitPromise': True,
            'userGesture': False}, limit)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression[:80]}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    async def wait_for(self, expression, what, limit=10):
        """Until `expression` is true in the page; its value, or a failure naming `what`."""
        return await wait_until_true(self.evaluate, expression, what, limit)

    async def open(self, url):
        await self.send('Page.navigate', {'url': url})

    async def mouse(self, kind, x, y, buttons=0, button='none'):
        await self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y,
                        'buttons': buttons, 'button': button, 'clickCount': 1})

    async def key(self, kind, code, key, vk):
        await self.send('Input.dispatchKeyEvent', {'type': kind, 'code': code, 'key': key,
                        'windowsVirtualKeyCode': vk, 'nativeVirtualKeyCode': vk})

    async def tap_key(self, code, key, vk):
        await self.key('rawKeyDown', code, key, vk)
        await self.key('keyUp', code, key, vk)

    async def touch(self, kind, points):
        await self.send('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': [
            {'x': x, 'y': y, 'id': 1} for x, y in points]})

    async def screenshot(self, path):
        data = (await self.send('Page.captureScreenshot', {'format': 'png'}))['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def errors(self):
        return [c for c in self.console if c[0] in ('error', 'exception', 'assert')]


@contextlib.contextmanager
def scratch_folder():
    folder = tempfile.mkdtemp(prefix='magicbats-web-')
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def layout_numbers():
    """The layout the game and the painter share (src/layout.h), by name."""
    text = open(os.path.join(TOP, 'src', 'layout.h')).read()
    numbers = {}
    for name, value in re.findall(r'constexpr int (\w+) = ([^;]+);', text):
        numbers[name] = eval(value, {}, dict(numbers))  # sums of the names above it
    return numbers


def picture_frames():
    """The picture table (src/picture_table.h): name -> frame count."""
    text = open(os.path.join(TOP, 'src', 'picture_table.h')).read()
    table = text[text.index('picture_table[] = {'):]
    table = table[:table.index('};')]
    return {name: int(frames) for name, frames in re.findall(r'\{"(\w+)", *(\d+)\}', table)}


def read_bmp(path):
    """A BMP the painter painted: (w, h, bytes of RGB rows from the top)."""
    data = open(path, 'rb').read()
    if data[:2] != b'BM':
        raise ValueError(f'{path} is not a BMP')
    offset = int.from_bytes(data[10:14], 'little')
    header = int.from_bytes(data[14:18], 'little')
    w = int.from_bytes(data[18:22], 'little', signed=True)
    h = int.from_bytes(data[22:26], 'little', signed=True)
    bits = int.from_bytes(data[28:30], 'little')
    colours = int.from_bytes(data[46:50], 'little') if header >= 40 else 0
    palette_at = 14 + header
    top_down = h < 0
    h = abs(h)
    stride = (w * bits + 31) // 32 * 4
    rows = []
    for y in range(h):
        row_at = offset + (y if top_down else h - 1 - y) * stride
        row = data[row_at:row_at + stride]
        if bits == 24:
            out = bytearray(w * 3)
            out[0::3], out[1::3], out[2::3] = row[2:w * 3:3], row[1:w * 3:3], row[0:w * 3:3]
        elif bits == 32:
            out = bytearray(w * 3)
            out[0::3], out[1::3], out[2::3] = row[2:w * 4:4], row[1:w * 4:4], row[0:w * 4:4]
        elif bits == 8:
            palette = data[palette_at:palette_at + 4 * (colours or 256)]
            out = bytearray()
            for i in row[:w]:
                out += bytes((palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]))
        else:
            raise ValueError(f'{path}: {bits}-bit pictures are not read here')
        rows.append(bytes(out))
    return w, h, b''.join(rows)
