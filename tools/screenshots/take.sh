#!/bin/sh
# Screenshots of the collection window's main road under Xvfb: a scanned generated document with
# its Images and Fonts groups, the status sheet during a scan, the notes sheet, and the window
# after a collect (with a listing of the collected folder); then the window's toolbar, its context
# menu and its Customize dialog. The road tests reach those states
# and grab the screen at each when KESTORA_ROAD_SCREENSHOTS names a folder.
#
#   tools/screenshots/take.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: take.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target kestora_tests_document_road kestora_tests_document_toolbar
# The xcb platform brings D-Bus, whose one-off allocation LeakSanitizer would count against us.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_ROAD_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tests/document_road/kestora_tests_document_road" \
    --gtest_filter='RoadTest.ScanAllFromTheMenu*:RoadTest.TheNotesSheet*:RoadCollectTest.CollectCopiesTheTree*'
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_ROAD_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/tests/document_toolbar/kestora_tests_document_toolbar" \
    --gtest_filter='DocumentToolbarTest.TheToolbarItsMenuAndItsCustomizeDialog*'
ls -l "$out"
