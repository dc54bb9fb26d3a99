#!/usr/bin/env bash
# Tests the game for web browsers: builds it (scripts/build-web.sh), then
#  - the unit tests cross-built with emscripten and run under node, the replay among them with
#    the same tests/replay.golden (build/web-work/tests; tests/web/node_page.js stands in for the
#    page, the pointer and keys come as a browser's events);
#  - the real page in headless Debian chromium, driven through the DevTools protocol, in
#    headless Firefox ESR through WebDriver BiDi and in WebKitGTK through classic WebDriver on a
#    private Xvfb (tests/web/page_test.py, --firefox and --webkit for those cases): every case
#    in a browser of its own with a fresh profile, the page served from 127.0.0.1, everything in
#    temporary folders that are removed.
#
#   test-web.sh [CASE...]   only these cases of the page tests (the unit tests run always)
source "$(dirname "$0")/lib.sh"
work=$top/build/web-work
begun=$SECONDS

scripts/build-web.sh
export NODE_PATH=/usr/share/nodejs PKG_CONFIG_LIBDIR=$work/allegro/lib/pkgconfig PKG_CONFIG_PATH=

# GoogleTest's source as Debian ships it, built for the browser with C++ exceptions.
googletest=$work/googletest
googletest_stamp="googletest $(dpkg-query -W -f='${Version}' googletest) $(emcc --version | head -1)"
if [ "$(cat "$googletest/.stamp" 2>/dev/null)" != "$googletest_stamp" ]; then
  rm -rf "$googletest" "$work/googletest-build"
  emcmake cmake -S /usr/src/googletest -B "$work/googletest-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-fexceptions -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON \
    -DCMAKE_INSTALL_PREFIX="$googletest" -Wno-dev >"$work/googletest-configure.log" 2>&1
  cmake --build "$work/googletest-build" -j"$(nproc)" >"$work/googletest-build.log" 2>&1
  cmake --install "$work/googletest-build" >/dev/null
  rm -rf "$work/googletest-build"
  echo "$googletest_stamp" >"$googletest/.stamp"
  echo "GoogleTest built for the browser into ${googletest#"$top"/}"
fi

tests=$work/tests
emcmake cmake -S . -B "$tests" -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH \
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
  -DGTest_DIR="$googletest/lib/cmake/GTest" -DCMAKE_BUILD_TYPE=Release -DMAGICBATS_WERROR=ON \
  -DBUILD_TESTING=ON -DMAGICBATS_PAINTED_IN="$work/painter" >"$work/tests-configure.log" 2>&1 ||
  { tail -30 "$work/tests-configure.log" >&2; exit 1; }
cmake --build "$tests" -j"$(nproc)" --target unit_tests >"$work/tests-build.log" 2>&1 ||
  { tail -30 "$work/tests-build.log" >&2; exit 1; }

status=0
unit_begun=$SECONDS
# Two tests need a second thread, which a page has not (its one thread sleeps by returning to
# the browser, so no tick can come as it goes to sleep); the close-button one also needs a close
# button, which its browser keeps.
left_out=run_menu.the_close_button_ends_a_running_game_and_then_the_menu
left_out+=:ticks.a_tick_that_comes_as_the_loop_sleeps_wakes_it
(cd "$tests" && node --no-experimental-fetch unit_tests.js --gtest_brief=1 \
  --gtest_filter="-$left_out") || status=1
echo "the unit tests under node took $((SECONDS - unit_begun)) s"

page_begun=$SECONDS
/usr/bin/python3 tests/web/page_test.py build/web "$work/painter/Data" "$@" || status=1
echo "the page tests in chromium took $((SECONDS - page_begun)) s"
page_begun=$SECONDS
/usr/bin/python3 tests/web/page_test.py --firefox build/web "$work/painter/Data" "$@" || status=1
echo "the page tests in firefox took $((SECONDS - page_begun)) s"
page_begun=$SECONDS
/usr/bin/python3 tests/web/page_test.py --webkit build/web "$work/painter/Data" "$@" || status=1
echo "the page tests in webkit took $((SECONDS - page_begun)) s; all of test-web.sh $((SECONDS - begun)) s"
exit $status
