#!/bin/sh
# Screenshots of the collection window's main road under Xvfb: a scanned generated document with
# its Images and Fonts groups, the status sheet during a scan, the notes sheet, and the window
# after a collect (with a listing of the collected folder); the window's outlines and panes
# (every column filled, a cross-selection, a sorted column, the info pane shown and hidden, the
# outline's context menu); the locate sheet finding a moved image; the info table and the open
# entry drawer for a corpus document, a JPEG, a TIFF, an installed font, a font file, an Images
# group and a missing image; then the window's toolbar, its context menu and its Customize
# dialog; the cover flow over a scanned collection (documents, an Images group, a Fonts group)
# and the preview panel on an image, a PDF document and a font. The road tests reach those states
# and grab the screen at each when KESTORA_ROAD_SCREENSHOTS names a folder.
#
#   tools/screenshots/take.sh [BUILD_DIR] [OUT_DIR]      (BUILD_DIR defaults to build/release)
#
# The release build leaves the tests out; the window tests are turned on in it and only they are
# built, so the application's own build is reused.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$source_dir/build/release}
out=${2:-$build/screenshots}
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "take.sh: $build is not a build folder; make one first (scripts/run.sh makes build/release)" >&2
    exit 1
fi
if grep -q '^KESTORA_TESTS:BOOL=OFF' "$build/CMakeCache.txt"; then
    cmake -S "$source_dir" -B "$build" -DKESTORA_TESTS=ON >/dev/null
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target kestora_tests_document_road kestora_tests_document_toolbar \
    kestora_tests_document_coverflow

# Runs one window test program under Xvfb with the xcb platform. The xcb platform brings D-Bus,
# whose one-off allocation LeakSanitizer would count against us in a sanitizer build.
shoot() {
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_ROAD_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
        KESTORA_SOURCE_DIR=$source_dir KESTORA_CORPUS_DIR=$source_dir/../shared/corpus \
        xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/$1" --gtest_filter="$2"
}
shoot document_road/kestora_tests_document_road \
    'RoadTest.ScanAllFromTheMenu*:RoadTest.TheNotesSheet*:RoadCollectTest.CollectCopiesTheTree*:RoadOutlinesTest.*:RoadTest.LocateImage*:RoadInfoTest.*'
shoot document_toolbar/kestora_tests_document_toolbar \
    'DocumentToolbarTest.TheToolbarItsMenuAndItsCustomizeDialog*'
shoot document_coverflow/kestora_tests_document_coverflow 'CoverFlowRoadTest.*'
ls -l "$out"
