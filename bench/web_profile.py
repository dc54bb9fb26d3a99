#!/usr/bin/python3
"""Where the page's main thread spends its time in headless chromium: DevTools' sampling CPU
profile of the game's idle menu and of a game with fire held, each function's own (self) time
and its time with what it calls (total), in ms over the sample. Function names need a build
linked with --profiling-funcs (scripts/build-web.sh --profiling). A benchmark, never a test: it
asserts nothing.

  web_profile.py SITE PICTURES [SECONDS [KINDS [TOP]]]   KINDS: some of menu,fire
"""

import asyncio
import collections
import os
import sys

# Nothing written into the source tree: no byte-code cache beside the kit.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), 'tests', 'web'))
import page_test as T  # noqa: E402
from browser import Browser, Server, scratch_folder  # noqa: E402
from web_cost import bring_game_to  # noqa: E402

SETTLE = 3


def times(profile):
    """Each function's self and total time in ms, by name (a function called along several paths
    is counted once per sample in its total)."""
    nodes = {n['id']: n for n in profile['nodes']}
    parent = {c: n['id'] for n in profile['nodes'] for c in n.get('children', ())}
    own, total = collections.Counter(), collections.Counter()
    deltas = profile['timeDeltas'][1:] + [0]
    for node, delta in zip(profile['samples'], deltas):
        ms = delta / 1000
        own[name(nodes[node])] += ms
        seen, n = set(), node
        while n is not None:
            seen.add(name(nodes[n]))
            n = parent.get(n)
        for s in seen:
            total[s] += ms
    return own, total


def name(node):
    frame = node['callFrame']
    where = os.path.basename(frame['url']) if frame['url'] else ''
    return f"{frame['functionName'] or '(anonymous)'} {where}".strip()


async def profile(kind, site, seconds):
    with scratch_folder() as scratch:
        server = Server(site)
        browser = Browser(scratch)
        try:
            await browser.connect()
            game = T.Game(await browser.page())
            await bring_game_to(kind, game, server)
            await asyncio.sleep(SETTLE)  # the start-up work dies down, not a wait for a state
            p = game.page
            await p.send('Profiler.enable')
            await p.send('Profiler.setSamplingInterval', {'interval': 100})
            await p.send('Profiler.start')
            await asyncio.sleep(seconds)  # the profile's window
            return (await p.send('Profiler.stop', limit=60))['profile']
        finally:
            await browser.close()
            server.stop()


async def main(site, seconds, kinds, top):
    for kind in kinds:
        own, total = times(await profile(kind, site, seconds))
        busy = sum(v for k, v in own.items() if k not in ('(idle)', '(program)'))
        print(f'{kind}: {seconds:.0f} s sampled; busy (not idle, not program) {busy:.0f} ms; '
              f'idle {own["(idle)"]:.0f}, program {own["(program)"]:.0f}, '
              f'garbage collector {own["(garbage collector)"]:.0f}')
        where = collections.Counter()
        for fn, ms in own.items():
            if fn not in ('(idle)', '(program)', '(root)'):
                where[fn.rsplit(' ', 1)[1] if fn.endswith(('.wasm', '.js')) else 'the browser'] += ms
        print('  self time by where it runs: ' + ', '.join(f'{k} {v:.0f}' for k, v in where.most_common()))
        print('  self ms  total ms  function')
        for fn, ms in own.most_common(top):
            print(f'  {ms:7.1f}  {total[fn]:8.1f}  {fn}')
        print('  by total:')
        for fn, ms in total.most_common(top):
            if fn not in ('(root)', '(idle)', '(program)'):
                print(f'  {own[fn]:7.1f}  {ms:8.1f}  {fn}')


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    T.SITE, T.PICTURES = sys.argv[1], sys.argv[2]
    asyncio.run(main(sys.argv[1], float(sys.argv[3]) if len(sys.argv) > 3 else 5,
                     sys.argv[4].split(',') if len(sys.argv) > 4 else ('menu', 'fire'),
                     int(sys.argv[5]) if len(sys.argv) > 5 else 30))
