"""Headless Debian Firefox ESR for the page tests, driven through WebDriver BiDi (its
--remote-debugging-port, over python3-websockets), with the same calls as browser.py's chromium:
`connect()`, `page()` and `close()`, and a page that evaluates, waits, moves the pointer, taps
keys, keeps its console and takes screenshots. Its profile and home are the test's own folder."""

import asyncio
import base64
import contextlib
import json
import os
import subprocess
import time

import websockets

from browser import close_browser, wait_until_true

# A fresh profile that asks nothing of the network: no updates, telemetry, studies, safe-browsing
# lists, remote settings, captive-portal or connectivity checks, nor prefetches.
PROFILE_SETTINGS = {
    'app.update.disabledForTesting': True,
    'app.normandy.enabled': False,
    'app.shield.optoutstudies.enabled': False,
    'browser.aboutwelcome.enabled': False,
    'browser.newtabpage.enabled': False,
    'browser.region.update.enabled': False,
    'browser.safebrowsing.blockedURIs.enabled': False,
    'browser.safebrowsing.downloads.enabled': False,
    'browser.safebrowsing.malware.enabled': False,
    'browser.safebrowsing.phishing.enabled': False,
    'browser.safebrowsing.update.enabled': False,
    'browser.search.update': False,
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.page': 0,
    'datareporting.healthreport.uploadEnabled': False,
    'datareporting.policy.dataSubmissionEnabled': False,
    'dom.push.connection.enabled': False,
    'extensions.getAddons.cache.enabled': False,
    'extensions.update.enabled': False,
    'media.gmp-manager.url': '',
    'messaging-system.rsexperimentloader.enabled': False,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'network.dns.disablePrefetch': True,
    'network.http.speculative-parallel-limit': 0,
    'network.prefetch-next': False,
    'services.settings.server': 'data:,#remote-settings-dummy/v1',
    'toolkit.telemetry.enabled': False,
    'toolkit.telemetry.server': 'data:,',
}

# WebDriver's code points for the keys the tests tap.
KEY_POINTS = {'Escape': '\ue00c', 'F11': '\ue03b'}


def plain(value):
    """A BiDi remote value as plain Python."""
    kind = value['type']
    if kind in ('undefined', 'null'):
        return None
    if kind in ('array', 'set'):
        return [plain(v) for v in value.get('value', [])]
    if kind == 'object':
        return {k if isinstance(k, str) else plain(k): plain(v) for k, v in value.get('value', [])}
    if kind == 'number' and isinstance(value['value'], str):
        return float(value['value'].replace('Infinity', 'inf'))  # NaN, -0, Infinity
    return value.get('value')


class Firefox:
    """Headless Firefox ESR with a fresh profile; `page()` is its one tab, driven over BiDi."""

    def __init__(self, scratch, extra_flags=()):
        self.profile = os.path.join(scratch, 'profile')
        home = os.path.join(scratch, 'home')
        os.makedirs(self.profile)
        os.makedirs(home)
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for name, value in PROFILE_SETTINGS.items():
                f.write(f'user_pref({json.dumps(name)}, {json.dumps(value)});\n')
        self.log = open(os.path.join(scratch, 'firefox.log'), 'w+')
        env = {**os.environ, 'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
               'XDG_CACHE_HOME': os.path.join(home, '.cache'), 'MOZ_CRASHREPORTER_DISABLE': '1',
               # Connections beyond this machine refused, and the dummy settings server above
               # honoured (an ESR takes it only then): remote settings are never fetched.
               'MOZ_DISABLE_NONLOCAL_CONNECTIONS': '1'}
        self.process = subprocess.Popen(
            ['firefox-esr', '--headless', '--no-remote', '--profile', self.profile,
             '--remote-debugging-port=0', *extra_flags, 'about:blank'],
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True, env=env)
        self.ws = None
        self.next_id = 0
        self.replies = {}
        self.listeners = []

    async def connect(self, limit=30):
        port_file = os.path.join(self.profile, 'WebDriverBiDiServer.json')
        end = time.monotonic() + limit
        while True:
            with contextlib.suppress(OSError, ValueError, KeyError):
                port = json.load(open(port_file))['ws_port']
                break
            if self.process.poll() is not None or time.monotonic() > end:
                self.log.seek(0)
                raise RuntimeError('firefox did not start:\n' + self.log.read()[-3000:])
            await asyncio.sleep(0.05)
        self.ws = await websockets.connect(f'ws://127.0.0.1:{port}/session', max_size=None)
        self.reader = asyncio.ensure_future(self._read())
        await self.send('session.new', {'capabilities': {}})
        await self.send('session.subscribe', {'events': ['log.entryAdded', 'network.responseCompleted']})

    async def _read(self):
        async for text in self.ws:
            message = json.loads(text)
            if message.get('type') == 'event':
                for listener in list(self.listeners):
                    listener(message)
            else:
                future = self.replies.pop(message.get('id'), None)
                if future and not future.done():
                    future.set_result(message)

    async def send(self, method, params=None, limit=30):
        self.next_id += 1
        future = asyncio.get_event_loop().create_future()
        self.replies[self.next_id] = future
        await self.ws.send(json.dumps({'id': self.next_id, 'method': method, 'params': params or {}}))
        reply = await asyncio.wait_for(future, limit)
        if reply.get('type') == 'error':
            raise RuntimeError(f'{method}: {reply["error"]}: {reply.get("message")}')
        return reply.get('result', {})

    async def page(self, width=1280, height=900):
        # A window of its own, which has the focus a player's window has: the first window of a
        # headless Firefox started for the protocol has none (no document in it has focus, no
        # element there can go full screen).
        first = (await self.send('browsingContext.getTree', {'maxDepth': 0}))['contexts'][0]['context']
        context = (await self.send('browsingContext.create', {'type': 'window'}))['context']
        await self.send('browsingContext.close', {'context': first})
        await self.send('browsingContext.setViewport',
                        {'context': context, 'viewport': {'width': width, 'height': height}})
        return Page(self, context)

    async def close(self):
        with contextlib.suppress(Exception):
            await self.send('browser.close', limit=5)
        await close_browser(self, self.ws)


class Page:
    """The tab: its console, its failed loads, scripts evaluated, input performed."""

    def __init__(self, browser, context):
        self.browser, self.context = browser, context
        self.console = []  # (level, text)
        browser.listeners.append(self._event)

    def _event(self, message):
        method, params = message['method'], message.get('params', {})
        if params.get('source', {}).get('context', params.get('context')) != self.context:
            return
        if method == 'log.entryAdded':
            self.console.append((params['level'], params.get('text') or ''))
        elif method == 'network.responseCompleted' and params['response']['status'] >= 400:
            response = params['response']
            self.console.append(('error', f'{response["status"]} {response["url"]}'))

    async def send(self, method, params=None, limit=30):
        return await self.browser.send(method, params, limit)

    async def add_script(self, source):
        """`source` runs in every document the tab opens, before the page's own scripts."""
        await self.send('script.addPreloadScript', {'functionDeclaration': f'() => {{ {source}\n}}',
                                                   'contexts': [self.context]})

    async def evaluate(self, expression, limit=30):
        reply = await self.send('script.evaluate', {
            'expression': expression, 'target': {'context': self.context}, 'awaitPromise': True,
            'resultOwnership': 'none'}, limit)
        if reply['type'] == 'exception':
            raise RuntimeError(f'{expression[:80]}: {reply["exceptionDetails"].get("text")}')
        return plain(reply['result'])

    async def wait_for(self, expression, what, limit=10):
        """Until `expression` is true in the page; its value, or a failure naming `what`. A page
        between two documents (a reload) has no realm to evaluate in for a moment: asked again."""
        return await wait_until_true(self.evaluate, expression, what, limit, 'script.evaluate:')

    async def open(self, url):
        await self.send('browsingContext.navigate', {'context': self.context, 'url': url,
                                                     'wait': 'complete'})

    async def perform(self, source):
        await self.send('input.performActions', {'context': self.context, 'actions': [source]})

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
        data = (await self.send('browsingContext.captureScreenshot', {'context': self.context}))['data']
        with open(path, 'wb') as f:
            f.write(base64.b64decode(data))

    def errors(self):
        return [c for c in self.console if c[0] in ('error', 'exception', 'assert')]
