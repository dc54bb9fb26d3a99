#!/usr/bin/python3
"""The game's real page in headless Debian chromium, driven through the DevTools protocol, in
headless Firefox ESR through WebDriver BiDi (--firefox), or in WebKitGTK through classic
WebDriver (--webkit); those two run the cases that need no chromium-only call. Each case opens
the built page (build/web) from a server on 127.0.0.1 in a browser of its own, with a fresh
profile in a temporary folder, and looks at the canvas in the picture's own coordinates.

  page_test.py [--firefox|--webkit] SITE PICTURES [CASE...]
      SITE: the built page's folder; PICTURES: the painted Data
"""

import asyncio
import base64
import os
import re
import shutil
import sys
import time

# Nothing written into the source tree: no byte-code cache beside the kit.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server, layout_numbers, picture_frames, read_bmp, scratch_folder  # noqa: E402
from firefox import Firefox  # noqa: E402
from webkit import WebKit  # noqa: E402

L = layout_numbers()
FRAMES = picture_frames()
PROBE = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'probe.js')).read()
BUTTONS = f'[{L["button_x"]}, {L["start_y"]}, {L["exit_y"]}, {L["button_w"]}, {L["button_h"]}]'
START = (L['button_x'] + L['button_w'] // 2, L['start_y'] + L['button_h'] // 2)
EXIT = (L['button_x'] + L['button_w'] // 2, L['exit_y'] + L['button_h'] // 2)
OFF_BUTTONS = (L['button_x'] + L['button_w'] + (L['picture_w'] - L['button_x'] - L['button_w']) // 2,
               L['exit_y'] + L['button_h'] + (L['picture_h'] - L['exit_y'] - L['button_h']) // 2)
HIGH_ROW = L['picture_h'] // 3
LOW_ROW = L['picture_h'] - L['wizard_h'] - L['launch_drop']
PLAY_X = (L['launch_x'] + L['picture_w']) // 2
WIZARDS = [f'ember{n}' for n in range(1, FRAMES['ember'] + 1)]
BALLS = [f'magicball{n}' for n in range(1, FRAMES['magicball'] + 1)]
KEYS = {'Escape': ('Escape', 27), 'F11': ('F11', 122)}

SITE = PICTURES = None
BROWSER = Browser


def js_list(names):
    return '[' + ','.join(f"'{n}'" for n in names) + ']'


class Game:
    """The page with the game in it, in one tab."""

    def __init__(self, page):
        self.page = page

    async def open(self, url, metrics=None, touch=False):
        p = self.page
        if metrics:
            await p.send('Emulation.setDeviceMetricsOverride', {'mobile': touch, **metrics})
        if touch:
            await p.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        await p.add_script(PROBE)
        await p.open(url)
        await p.wait_for("window.__probe && document.readyState === 'complete'", 'the page loaded')

    async def wait_first_frame(self):
        await self.page.wait_for("performance.getEntriesByName('magicbats-first-frame').length > 0",
                                 'the first frame on the canvas')
        await self.page.wait_for('__probe.watchOpens()', "the game's files")

    async def send_pictures(self, names):
        for name in names:
            w, h, rgb = read_bmp(os.path.join(PICTURES, name + '.bmp'))
            await self.page.evaluate(
                f"__probe.addPicture('{name}', {w}, {h}, '{base64.b64encode(rgb).decode()}')")

    async def start(self, url, **kw):
        await self.open(url, **kw)
        await self.send_pictures(['menuhatter', 'start1', 'start2', 'exit1', 'exit2', *WIZARDS, *BALLS])
        await self.wait_first_frame()

    async def spot(self, at):
        """A page point, in whole CSS pixels, over a picture point."""
        x, y = await self.page.evaluate(f'__probe.pagePoint({at[0]}, {at[1]})')
        return round(x), round(y)

    async def landing(self, x, y):
        return tuple(await self.page.evaluate(f'__probe.landing({x}, {y})'))

    async def point(self, at, buttons=0):
        """Moves the pointer over a picture point; the picture point the game sees there."""
        x, y = await self.spot(at)
        await self.page.mouse('mouseMoved', x, y, buttons, 'left' if buttons else 'none')
        return await self.landing(x, y)

    async def press(self, at):
        x, y = await self.spot(at)
        await self.page.mouse('mouseMoved', x, y)
        await self.page.mouse('mousePressed', x, y, 1, 'left')

    async def release(self, at):
        x, y = await self.spot(at)
        await self.page.mouse('mouseReleased', x, y, 0, 'left')

    async def click(self, at):
        await self.press(at)
        await self.release(at)

    async def tap_key(self, name):
        code, vk = KEYS[name]
        await self.page.tap_key(code, name, vk)

    async def shows_menu(self, start_lit=False, exit_lit=False, what='the menu as painted'):
        await self.page.wait_for(f'__probe.menu({BUTTONS}, {str(start_lit).lower()}, '
                                 f'{str(exit_lit).lower()}) === 1', what)

    async def wizard_at(self, row):
        await self.page.wait_for(f"__probe.bestOf({js_list(WIZARDS)}, {L['wizard_x']}, {row}) === 1",
                                 f'the wizard at row {row}')

    async def ball_in_flight(self, row):
        await self.page.wait_for(
            f"__probe.bestAlong({js_list(BALLS)}, {L['launch_x']}, {L['picture_w']}, {row}) === 1",
            f'a ball in flight along row {row}')

    async def play(self):
        """From the menu into a game whose wizard follows the pointer."""
        await self.point(START)
        await self.shows_menu(start_lit=True, what='Start lit under the pointer')
        await self.click(START)
        # The click counts where the pointer is at the next frame: it stays until the game is on.
        await self.wizard_at((await self.landing(*await self.spot(START)))[1])
        _, row = await self.point((PLAY_X, HIGH_ROW))
        await self.wizard_at(row)

    async def count(self, name):
        return await self.page.evaluate(f'__probe.{name}')

    async def after_wakeups(self, n):
        """Until the game's sleeps have woken n more times: that many turns of its loop."""
        seen = await self.count('wakeups')
        await self.page.wait_for(f'__probe.wakeups >= {seen + n}', f'{n} more wake-ups')

    def no_errors(self):
        errors = self.page.errors()
        assert not errors, f'the console has errors: {errors}'


async def in_browser(case, scratch, site=None, flags=()):
    server = Server(site or SITE)
    browser = BROWSER(scratch, flags)
    try:
        await browser.connect()
        game = Game(await browser.page())
        try:
            await case(game, server)
        except Exception:
            # What the page showed when it failed, for the one who reads the failure.
            shots = os.environ.get('MAGICBATS_WEB_FAILED_SHOTS')
            if shots:
                os.makedirs(shots, exist_ok=True)
                await game.page.screenshot(os.path.join(shots, case.__name__ + '.png'))
                print(f'    console: {game.page.console[-10:]}')
            raise
    finally:
        await browser.close()
        server.stop()


# --- The cases ----------------------------------------------------------------------------------

async def menu_start_play_esc_exit(game, server):
    """The menu as painted, lit buttons, Start, the wizard following, a ball while fire is held,
    ESC back to the menu, Exit and the page after it."""
    await game.start(server.url())
    await game.point(OFF_BUTTONS)
    await game.shows_menu()
    await game.point(EXIT)
    await game.shows_menu(exit_lit=True, what='Exit lit under the pointer')
    await game.play()
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    await game.press((PLAY_X, LOW_ROW))
    await game.ball_in_flight(row + L['launch_drop'])
    await game.release((PLAY_X, LOW_ROW))
    await game.tap_key('Escape')
    await game.point(OFF_BUTTONS)
    await game.shows_menu(what='the menu after ESC')
    await game.click(EXIT)
    p = game.page
    await p.wait_for("!document.getElementById('message').hidden", 'the page after Exit')
    title = await p.evaluate("document.getElementById('message-title').textContent")
    assert title == 'Magic Bats has ended', f'after Exit the page says {title!r}'
    assert await p.evaluate("document.getElementById('stage').hidden"), 'the canvas is still shown'
    await p.evaluate("document.getElementById('play-again').click()")
    await game.wait_first_frame()
    game.no_errors()


async def idle_menu_puts_nothing(game, server):
    """An idle menu puts nothing on the canvas, while its frames go on, the game waking once a
    frame; a game puts about 20 frames a second (a loose bound: a stall or a spin)."""
    await game.start(server.url())
    await game.point(OFF_BUTTONS)
    await game.shows_menu()
    await game.page.wait_for('(() => { const a = __probe.puts; return new Promise((done) => '
                             'setTimeout(() => done(__probe.puts === a), 120)); })()',
                             'the menu settled')
    puts, opens, wakeups = [await game.count(n) for n in ('puts', 'opens', 'wakeups')]
    # Each menu frame opens both buttons' pictures.
    await game.page.wait_for(f'__probe.opens >= {opens + 30}', 'fifteen more menu frames')
    frames = (await game.count('opens') - opens) // 2
    woke = await game.count('wakeups') - wakeups
    assert await game.count('puts') == puts, 'an idle menu put frames on the canvas'
    # The game sleeps until its next frame is due, not for some shorter while in between.
    assert woke <= frames * 5 // 4 + 2, f'{woke} wake-ups for {frames} menu frames'
    await game.play()
    begun, first = time.monotonic(), await game.count('puts')
    await game.page.wait_for(f'__probe.puts >= {first + 40}', '40 frames of a game', 10)
    rate = (await game.count('puts') - first) / (time.monotonic() - begun)
    print(f'    a game put {rate:.1f} frames a second')
    assert 10 <= rate <= 30, f'{rate:.1f} frames a second'
    game.no_errors()


async def scaled_canvas_maps_the_pointer(game, server):
    """A page too small for the canvas shows it smaller; the pointer still lands on the picture's
    pixels."""
    await game.start(server.url(), metrics={'width': 500, 'height': 420, 'deviceScaleFactor': 1,
                                            'screenWidth': 500, 'screenHeight': 420})
    size = await game.page.evaluate("[screen.width, document.getElementById('screen').getBoundingClientRect().width]")
    assert size[1] < 500, f'the canvas is {size[1]} CSS pixels wide on a 500-pixel page'
    await game.point(OFF_BUTTONS)
    await game.shows_menu()
    await game.play()
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    game.no_errors()


async def pixel_ratio_2(game, server):
    """At devicePixelRatio 2 the canvas has two pixels to a CSS pixel, each picture pixel a 2 x 2
    block, and the pointer is mapped."""
    await game.start(server.url(), metrics={'width': 1280, 'height': 900, 'deviceScaleFactor': 2,
                                            'screenWidth': 1280, 'screenHeight': 900})
    size = await game.page.evaluate("(() => { const c = document.getElementById('screen'); "
                                    "return [c.width, c.height, c.getBoundingClientRect().width]; })()")
    assert size == [1600, 1200, 800], f'canvas {size}'
    await game.point(OFF_BUTTONS)
    await game.shows_menu()
    await game.play()
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    game.no_errors()


async def full_screen_in_and_out(game, server):
    """F11 and the page's button take the game to full screen and back; the browser leaving full
    screen by itself brings the window back; the choice is kept in the page's storage; ESC in
    full screen still ends a game."""
    p = game.page
    await game.start(server.url(), metrics={'width': 1280, 'height': 900, 'deviceScaleFactor': 1,
                                            'screenWidth': 1280, 'screenHeight': 900})
    in_full = "document.fullscreenElement === document.getElementById('stage')"
    canvas = "(() => { const c = document.getElementById('screen'); return [c.width, c.height]; })()"
    await game.tap_key('F11')
    await p.wait_for(in_full, 'full screen after F11')
    await p.wait_for(f"JSON.stringify({canvas}) === JSON.stringify([innerWidth, innerHeight])",
                     'the canvas as large as the full screen')
    await game.point(START)
    await game.shows_menu(start_lit=True, what='Start lit in full screen')
    await p.wait_for("/fullscreen = yes/.test(localStorage.getItem('magicbats.settings'))",
                     'full screen remembered')
    await game.click(START)
    await game.wizard_at((await game.landing(*await game.spot(START)))[1])
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    await game.tap_key('Escape')
    await game.point(OFF_BUTTONS)
    await game.shows_menu(what='the menu after ESC in full screen')
    assert await p.evaluate(in_full), 'ESC left full screen'
    await game.tap_key('F11')
    await p.wait_for(f'!({in_full})', 'the window after F11 again')
    await p.wait_for(f"JSON.stringify({canvas}) === '[800,600]'", 'the 800 x 600 canvas again')
    await p.wait_for("/fullscreen = no/.test(localStorage.getItem('magicbats.settings'))",
                     'the window remembered')
    # The page's button, then the browser leaving by itself.
    x, y = await p.evaluate("(() => { const r = document.getElementById('full-screen')"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    await p.mouse('mouseMoved', x, y)
    await p.mouse('mousePressed', x, y, 1, 'left')
    await p.mouse('mouseReleased', x, y, 0, 'left')
    await p.wait_for(in_full, 'full screen after the button')
    await p.evaluate('document.exitFullscreen()')
    await p.wait_for(f"!({in_full}) && JSON.stringify({canvas}) === '[800,600]'",
                     'the window after the browser left full screen')
    await game.point(START)
    await game.shows_menu(start_lit=True, what='Start lit in the window again')
    await p.wait_for("/fullscreen = no/.test(localStorage.getItem('magicbats.settings'))",
                     'the window remembered after the browser left')
    game.no_errors()


async def remembered_full_screen_waits_for_a_gesture(game, server):
    """Full screen remembered from the last visit: the canvas covers the page, at the page's size
    (a window is smaller than its screen), until the player's first click or key, which a browser
    requires, takes it to full screen."""
    p = game.page
    metrics = {'width': 1280, 'height': 900, 'deviceScaleFactor': 1, 'screenWidth': 1600,
               'screenHeight': 1000}
    await game.open(server.url(), metrics=metrics)
    await p.evaluate("localStorage.setItem('magicbats.settings', 'fullscreen = yes\\n')")
    await p.send('Page.reload')
    await p.wait_for("window.__probe && document.readyState === 'complete'", 'the page reloaded')
    await game.send_pictures(['menuhatter', 'start1', 'start2', 'exit1', 'exit2'])
    await game.wait_first_frame()
    await p.wait_for("document.getElementById('stage').classList.contains('covering') && "
                     "document.getElementById('screen').width === 1280 && "
                     "document.getElementById('screen').height === 900", 'the page covered')
    await game.point(START)
    await game.shows_menu(start_lit=True, what='Start lit on the covered page')
    await game.click(OFF_BUTTONS)
    await p.wait_for("document.fullscreenElement === document.getElementById('stage')",
                     'full screen after the first click')
    await game.point(START)
    await game.shows_menu(start_lit=True, what='Start lit in full screen')
    game.no_errors()


async def remembered_scale(game, server):
    """The window's scale in the settings kept by the page: a canvas that many times the picture,
    scaled by the game's own scaler, the pointer mapped onto it."""
    p = game.page
    await game.open(server.url(), metrics={'width': 1280, 'height': 1000, 'deviceScaleFactor': 1,
                                           'screenWidth': 1280, 'screenHeight': 1000})
    await p.evaluate("localStorage.setItem('magicbats.settings', 'scale = 1.5\\n')")
    await p.send('Page.reload')
    await p.wait_for("window.__probe && document.readyState === 'complete'", 'the page reloaded')
    await game.send_pictures(['menuhatter', 'start1', 'start2', 'exit1', 'exit2', *WIZARDS])
    await game.wait_first_frame()
    size = await p.evaluate("[document.getElementById('screen').width, document.getElementById('screen').height]")
    assert size == [1200, 900], f'a canvas of {size} for the scale 1.5'
    await game.point(OFF_BUTTONS)
    await game.shows_menu(what='the menu at 1.5')
    await game.play()
    game.no_errors()


async def touch_drag_hold_tap(game, server):
    """On a phone-sized touch screen: a tap on Start starts a game, a drag moves the wizard, a
    finger held casts, and the page neither scrolls nor zooms."""
    p = game.page
    await game.start(server.url(), touch=True,
                     metrics={'width': 412, 'height': 860, 'deviceScaleFactor': 2.625,
                              'screenWidth': 412, 'screenHeight': 860})
    await game.shows_menu()
    sx, sy = await game.spot(START)
    await p.touch('touchStart', [(sx, sy)])
    await p.touch('touchEnd', [])
    await game.wizard_at((await game.landing(sx, sy))[1])
    fx, fy = await game.spot((PLAY_X, HIGH_ROW))
    await p.touch('touchStart', [(fx, fy)])
    await game.wizard_at((await game.landing(fx, fy))[1])
    for row in range(HIGH_ROW, LOW_ROW + 1, 20):
        x, y = await game.spot((PLAY_X, row))
        await p.touch('touchMove', [(x, y)])
    x, y = await game.spot((PLAY_X, LOW_ROW))
    await p.touch('touchMove', [(x, y)])
    row = (await game.landing(x, y))[1]
    await game.wizard_at(row)
    await game.ball_in_flight(row + L['launch_drop'])
    await p.touch('touchEnd', [])
    moved = await p.evaluate('[scrollX, scrollY, visualViewport.scale]')
    assert moved == [0, 0, 1], f'the page moved under the finger: scroll and zoom {moved}'
    game.no_errors()


async def hidden_tab_pauses(game, server):
    """A hidden tab runs no frame and opens no picture; shown again, the game goes on."""
    p = game.page
    await game.start(server.url())
    await game.play()
    await p.wait_for("document.visibilityState === 'visible'", 'a visible tab')
    other = await p.browser.send('Target.createTarget', {'url': 'about:blank'})
    await p.wait_for("document.visibilityState === 'hidden'", 'the tab hidden behind another')
    await game.after_wakeups(1)
    opens = await game.count('opens')
    await game.after_wakeups(3)
    assert await game.count('opens') == opens, 'a hidden tab opened pictures'
    await p.browser.send('Target.closeTarget', {'targetId': other['targetId']})
    await p.browser.send('Target.activateTarget', {'targetId': p.target})
    await p.wait_for("document.visibilityState === 'visible'", 'the tab shown again')
    await p.wait_for(f'__probe.opens > {opens + 10}', 'the game going on')
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    game.no_errors()


async def full_screen_esc_without_keyboard_lock(game, server):
    """A browser without Keyboard Lock (Firefox) leaves full screen on ESC: the game goes back to
    its window still in play, remembers the window, and the next ESC ends the game."""
    p = game.page
    await game.start(server.url())
    assert not await p.evaluate("!!(navigator.keyboard && navigator.keyboard.lock)"), \
        'this browser has Keyboard Lock'
    in_full = "document.fullscreenElement === document.getElementById('stage')"
    canvas = "[document.getElementById('screen').width, document.getElementById('screen').height]"
    await game.tap_key('F11')
    await p.wait_for(f"{in_full} && JSON.stringify({canvas}) === JSON.stringify([innerWidth, innerHeight])",
                     'full screen after F11, the canvas as large as it')
    await game.play()
    await game.tap_key('Escape')
    await p.wait_for(f"!({in_full}) && JSON.stringify({canvas}) === '[800,600]'",
                     'the window after ESC in full screen')
    _, row = await game.point((PLAY_X, LOW_ROW))
    await game.wizard_at(row)
    await p.wait_for("/fullscreen = no/.test(localStorage.getItem('magicbats.settings'))",
                     'the window remembered')
    await game.tap_key('Escape')
    await game.point(OFF_BUTTONS)
    await game.shows_menu(what='the menu after the next ESC')
    game.no_errors()


def damaged_site(scratch, change):
    """A copy of the site whose packed pictures were changed by `change(js, data)`."""
    site = os.path.join(scratch, 'site')
    shutil.copytree(SITE, site)
    js_path, data_path = os.path.join(site, 'magicbats.js'), os.path.join(site, 'magicbats.data')
    js, data = open(js_path).read(), bytearray(open(data_path, 'rb').read())
    js = change(js, data)
    open(js_path, 'w').write(js)
    open(data_path, 'wb').write(data)
    return site


def packed_at(js, name):
    found = re.search(r'"filename":\s*"/Data/' + re.escape(name) + r'",\s*"start":\s*(\d+)', js)
    assert found, f'{name} is not among the packed files'
    return int(found.group(1))


async def pictures_spoiled(scratch):
    """A damaged picture and a missing one: the game's own message on the page, never a blank
    canvas."""
    def spoil(js, data):
        at = packed_at(js, 'menuhatter.bmp')
        data[at:at + 2] = b'XX'
        return js

    def lose(js, data):
        return js.replace('"/Data/ember3.bmp"', '"/Data/ember3.bmX"')

    for change, name, words in ((spoil, 'menuhatter.bmp', 'not a BMP'), (lose, 'ember3.bmp', '')):
        folder = os.path.join(scratch, name)
        os.makedirs(folder)
        site = damaged_site(folder, change)

        async def case(game, server):
            p = game.page
            await game.open(server.url())
            await p.wait_for("!document.getElementById('message').hidden", f'a message for {name}')
            text = await p.evaluate("document.getElementById('message-text').textContent")
            title = await p.evaluate("document.getElementById('message-title').textContent")
            assert name in text and words in text, f'the page says {text!r}'
            assert title == 'Magic Bats could not go on', f'the title is {title!r}'
            assert await p.evaluate("document.getElementById('stage').hidden"), 'a canvas is shown'
            errors = [e for e in p.errors() if name not in e[1]]
            assert not errors, f'other errors: {errors}'
        await in_browser(case, folder, site)


async def offline_once_loaded(game, server):
    """Once loaded, the page plays without its server: the service worker keeps its files."""
    p = game.page
    await game.start(server.url())
    await p.wait_for('navigator.serviceWorker.controller !== null', 'the service worker in charge')
    await p.wait_for("caches.open('magicbats-' + document.querySelector('#bar .name').textContent"
                     ".split(' ').pop()).then((c) => c.keys()).then((k) => k.length >= 10)",
                     'the files kept')
    server.stop()
    await p.send('Page.reload')
    await p.wait_for("window.__probe && document.readyState === 'complete'", 'the page reloaded')
    await game.send_pictures(['menuhatter', 'start1', 'start2', 'exit1', 'exit2'])
    await game.wait_first_frame()
    await game.point(START)
    await game.shows_menu(start_lit=True, what='Start lit offline')
    game.no_errors()


CASES = [menu_start_play_esc_exit, idle_menu_puts_nothing, scaled_canvas_maps_the_pointer,
         pixel_ratio_2, full_screen_in_and_out, remembered_full_screen_waits_for_a_gesture,
         remembered_scale, touch_drag_hold_tap, hidden_tab_pauses,
         pictures_spoiled, offline_once_loaded]
# Firefox's: the player's way through the page, and ESC in full screen where the browser has no
# Keyboard Lock. The others ask for chromium's own emulation of a screen or touch, or its tabs.
FIREFOX_CASES = [menu_start_play_esc_exit, full_screen_esc_without_keyboard_lock]
# WebKit's: the player's way through the page.
WEBKIT_CASES = [menu_start_play_esc_exit]
BROWSERS = {'--firefox': (Firefox, FIREFOX_CASES), '--webkit': (WebKit, WEBKIT_CASES)}
CHOSEN_CASES = CASES


async def run(names):
    failed = 0
    for case in CHOSEN_CASES:
        if names and case.__name__ not in names:
            continue
        begun = time.monotonic()
        with scratch_folder() as scratch:
            try:
                if case is pictures_spoiled:
                    await case(scratch)
                else:
                    await in_browser(case, scratch)
                print(f'ok   {case.__name__} ({time.monotonic() - begun:.1f} s)', flush=True)
            except Exception as e:  # a failed case is reported, and the others still run
                failed += 1
                print(f'FAIL {case.__name__} ({time.monotonic() - begun:.1f} s): '
                      f'{type(e).__name__}: {e}', flush=True)
    return failed


if __name__ == '__main__':
    arguments = sys.argv[1:]
    if arguments[:1] and arguments[0] in BROWSERS:
        BROWSER, CHOSEN_CASES = BROWSERS[arguments.pop(0)]
    if len(arguments) < 2:
        sys.exit(__doc__)
    SITE, PICTURES = arguments[:2]
    sys.exit(1 if asyncio.run(run(arguments[2:])) else 0)
