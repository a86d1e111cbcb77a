#!/bin/sh
# Screenshots of the font catalogue panel under Xvfb over the machine's own fonts: the whole
# list, then a search with a row selected (the info item and button enabled).
#
#   tools/screenshots/catalogue.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: catalogue.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target kestora_tests_app_catalogpanel
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_ROAD_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tests/app_catalogpanel/kestora_tests_app_catalogpanel" \
    --gtest_filter='CatalogPanelTest.TheSystemFontsInThePanel'
ls -l "$out"/catalogue-*.png
