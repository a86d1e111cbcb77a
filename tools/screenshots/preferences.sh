#!/bin/sh
# Screenshots of the preferences window's three panes under Xvfb, taken by the window test as it
# moves between them.
#
#   tools/screenshots/preferences.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: preferences.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target kestora_tests_app_preferences
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_PREFERENCES_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tests/app_preferences/kestora_tests_app_preferences" \
    --gtest_filter='Preferences.TheWindowSwapsPanes*'
ls -l "$out"/preferences-*.png
