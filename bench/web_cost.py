#!/usr/bin/python3
"""What the page costs in headless chromium: the CPU of chromium's renderer and GPU processes
(percent of one core, from /proc over a sample) for an empty page, for a plain page that puts an
800 x 600 canvas 20 times a second (the floor a page showing a game's frames starts from), for
the game's idle menu and for a game with fire held; the load to the first menu frame; the sizes
of the .wasm and .js. A benchmark, never a test: it asserts nothing.

  web_cost.py SITE PICTURES [SECONDS [RUNS [KINDS]]]   KINDS: some of empty,floor,menu,fire
"""

import asyncio
import os
import shutil
import statistics
import sys
import time

# Nothing written into the source tree: no byte-code cache beside the kit.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tests', 'web'))
import page_test as T  # noqa: E402
from browser import Browser, Server, scratch_folder  # noqa: E402

FLOOR_PAGE = '''<!DOCTYPE html><meta charset="utf-8"><title>floor</title>
<canvas id="c" width="800" height="600"></canvas><script src="floor.js"></script>'''
FLOOR_SCRIPT = '''const c = document.getElementById('c').getContext('2d', { alpha: false });
const image = new ImageData(800, 600);
let n = 0;
setInterval(() => {
  const p = new Uint32Array(image.data.buffer);
  p.fill(0xff000000 | (n++ * 2654435761 >>> 8));
  c.putImageData(image, 0, 0);
}, 50);'''
EMPTY_PAGE = '<!DOCTYPE html><meta charset="utf-8"><title>empty</title>'
TICKS = os.sysconf('SC_CLK_TCK')


def processes_of_kinds(kinds):
    """Processes whose command line names one of these --type= kinds (chromium writes its
    arguments back as one string)."""
    found = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            words = open(f'/proc/{pid}/cmdline', 'rb').read().replace(b'\0', b' ').split()
        except OSError:
            continue
        if any(w in kinds for w in words):
            found.append(int(pid))
    return found


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            fields = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def chromium_children(browser):
    """The renderer and GPU processes of this browser: those whose parent chain reaches it."""
    def parent(pid):
        try:
            return int(open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()[1])
        except OSError:
            return 0
    mine = []
    for pid in processes_of_kinds((b'--type=renderer', b'--type=gpu-process')):
        p = pid
        while p > 1 and p != browser.process.pid:
            p = parent(p)
        if p == browser.process.pid:
            mine.append(pid)
    return mine


async def sample(browser, seconds, settle=3):
    # The browser's own start-up work dies down first.
    await asyncio.sleep(settle)
    pids = chromium_children(browser)
    before, begun = cpu_ticks(pids), time.monotonic()
    await asyncio.sleep(seconds)  # the measurement's window, not a wait for a state
    used = (cpu_ticks(pids) - before) / TICKS
    return 100 * used / (time.monotonic() - begun)


async def bring_game_to(kind, game, server):
    """The game's page started, then an idle menu ('menu') or a game with fire held."""
    await game.start(server.url())
    if kind == 'menu':
        await game.point(T.OFF_BUTTONS)
        await game.shows_menu()
    else:
        await game.play()
        await game.press((T.PLAY_X, T.LOW_ROW))
        _, row = await game.landing(*await game.spot((T.PLAY_X, T.LOW_ROW)))
        await game.ball_in_flight(row + T.L['launch_drop'])


async def measure(kind, site, seconds):
    with scratch_folder() as scratch:
        server = Server(site)
        browser = Browser(scratch)
        try:
            await browser.connect()
            game = T.Game(await browser.page())
            if kind == 'empty':
                await game.open(server.url('empty.html'))
            elif kind == 'floor':
                await game.open(server.url('floor.html'))
                await game.page.wait_for('__probe.puts > 5', 'the floor page putting frames')
            else:
                await bring_game_to(kind, game, server)
            return await sample(browser, seconds)
        finally:
            await browser.close()
            server.stop()


async def first_frame(site, reloads=3):
    """Milliseconds from the navigation's start to the first menu frame on the canvas: a fresh
    profile's first load, then reloads (from the service worker's copy)."""
    with scratch_folder() as scratch:
        server = Server(site)
        browser = Browser(scratch)
        try:
            await browser.connect()
            game = T.Game(await browser.page())
            times = []
            await game.open(server.url())
            for n in range(reloads + 1):
                if n:
                    await game.page.send('Page.reload')
                    await game.page.wait_for("window.__probe && document.readyState === 'complete'", 'reload')
                mark = "performance.getEntriesByName('magicbats-first-frame')"
                await game.page.wait_for(f'{mark}.length > 0', 'the first frame')
                times.append(await game.page.evaluate(f'{mark}[0].startTime'))
            return times
        finally:
            await browser.close()
            server.stop()


async def main(site, seconds, runs, kinds):
    with scratch_folder() as scratch:
        # The game's site, with the two comparison pages beside it.
        pages = os.path.join(scratch, 'pages')
        shutil.copytree(site, pages)
        open(os.path.join(pages, 'floor.html'), 'w').write(FLOOR_PAGE)
        open(os.path.join(pages, 'floor.js'), 'w').write(FLOOR_SCRIPT)
        open(os.path.join(pages, 'empty.html'), 'w').write(EMPTY_PAGE)
        figures = {k: [] for k in kinds}
        for _ in range(runs):
            for kind in figures:
                figures[kind].append(await measure(kind, pages, seconds))
        load = await first_frame(pages)
    med = {k: statistics.median(v) for k, v in figures.items()}
    floor = med['floor'] - med['empty'] if 'floor' in med and 'empty' in med else None
    print(f'CPU of chromium\'s renderer and GPU processes, percent of one core, median of {runs} '
          f'runs of {seconds} s:')
    for kind, values in figures.items():
        print(f'  {kind:6} {med[kind]:6.1f}  ({", ".join(f"{v:.1f}" for v in values)})')
    for kind in ('menu', 'fire') if floor else ():
        print(f'  {kind} over the empty page, against the floor page over it: '
              f'{(med[kind] - med["empty"]) / floor:.2f}x')
    print(f'first menu frame after the navigation began, ms: first load {load[0]:.0f}, '
          f'reloads {", ".join(f"{t:.0f}" for t in load[1:])}')
    size = sum(os.path.getsize(os.path.join(site, f)) for f in ('magicbats.wasm', 'magicbats.js'))
    print(f'.wasm + .js: {size} bytes ({size / 1000:.0f} KB); .data '
          f'{os.path.getsize(os.path.join(site, "magicbats.data"))} bytes')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    T.SITE, T.PICTURES = sys.argv[1], sys.argv[2]
    asyncio.run(main(sys.argv[1], float(sys.argv[3]) if len(sys.argv) > 3 else 10,
                     int(sys.argv[4]) if len(sys.argv) > 4 else 3,
                     sys.argv[5].split(',') if len(sys.argv) > 5 else ('empty', 'floor', 'menu', 'fire')))
