#!/usr/bin/python3
"""Screenshots of the page as a player sees it, in headless chromium: the menu, Start lit, a game
with a ball in flight, full screen, the page after Exit, a phone-sized touch screen in the menu
and in a game, and the message for a damaged picture.

  screenshots.py SITE PICTURES OUT
"""

import asyncio
import os
import sys

# Nothing written into the source tree: no byte-code cache beside the kit.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test as T  # noqa: E402
from browser import scratch_folder  # noqa: E402


async def desktop(game, server):
    await game.start(T.SITE and server.url(), metrics={'width': 1280, 'height': 860,
                     'deviceScaleFactor': 1, 'screenWidth': 1280, 'screenHeight': 860})
    await game.point(T.OFF_BUTTONS)
    await game.shows_menu()
    await game.page.screenshot(os.path.join(OUT, 'web-menu.png'))
    await game.point(T.START)
    await game.shows_menu(start_lit=True)
    await game.page.screenshot(os.path.join(OUT, 'web-start-lit.png'))
    await game.play()
    _, row = await game.point((T.PLAY_X, T.LOW_ROW - 60))
    await game.wizard_at(row)
    await game.press((T.PLAY_X, T.LOW_ROW - 60))
    await game.ball_in_flight(row + T.L['launch_drop'])
    await game.page.screenshot(os.path.join(OUT, 'web-play.png'))
    await game.release((T.PLAY_X, T.LOW_ROW - 60))
    await game.tap_key('F11')
    await game.page.wait_for("document.fullscreenElement !== null && document.getElementById('screen').width === innerWidth",
                             'full screen')
    _, row = await game.point((T.PLAY_X, T.HIGH_ROW))
    await game.wizard_at(row)
    await game.page.screenshot(os.path.join(OUT, 'web-full-screen.png'))
    await game.tap_key('F11')
    await game.page.wait_for('document.fullscreenElement === null', 'the window again')
    await game.tap_key('Escape')
    await game.point(T.OFF_BUTTONS)
    await game.shows_menu()
    await game.click(T.EXIT)
    await game.page.wait_for("!document.getElementById('message').hidden", 'the page after Exit')
    await game.page.screenshot(os.path.join(OUT, 'web-ended.png'))


async def spoiled(scratch):
    def spoil(js, data):
        at = T.packed_at(js, 'exit2.bmp')
        data[at + 18:at + 22] = (5000).to_bytes(4, 'little')
        return js

    async def case(game, server):
        await game.open(server.url(), metrics={'width': 1280, 'height': 860, 'deviceScaleFactor': 1,
                                               'screenWidth': 1280, 'screenHeight': 860})
        await game.page.wait_for("!document.getElementById('message').hidden", 'the message')
        await game.page.screenshot(os.path.join(OUT, 'web-error.png'))
    await T.in_browser(case, scratch, T.damaged_site(scratch, spoil))


async def phone(game, server):
    await game.start(server.url(), touch=True, metrics={'width': 390, 'height': 844,
                     'deviceScaleFactor': 3, 'screenWidth': 390, 'screenHeight': 844})
    await game.shows_menu()
    await game.page.screenshot(os.path.join(OUT, 'web-phone-menu.png'))
    p = game.page
    sx, sy = await game.spot(T.START)
    await p.touch('touchStart', [(sx, sy)])
    await p.touch('touchEnd', [])
    await game.wizard_at((await game.landing(sx, sy))[1])
    x, y = await game.spot((T.PLAY_X, T.LOW_ROW - 60))
    await p.touch('touchStart', [(x, y)])
    row = (await game.landing(x, y))[1]
    await game.wizard_at(row)
    await game.ball_in_flight(row + T.L['launch_drop'])
    await game.page.screenshot(os.path.join(OUT, 'web-phone-play.png'))
    await p.touch('touchEnd', [])


async def main():
    for case in (desktop, phone):
        with scratch_folder() as scratch:
            await T.in_browser(case, scratch)
    with scratch_folder() as scratch:
        await spoiled(scratch)
    print('screenshots in', OUT)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    T.SITE, T.PICTURES, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(OUT, exist_ok=True)
    asyncio.run(main())
