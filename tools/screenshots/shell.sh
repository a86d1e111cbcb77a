#!/bin/sh
# Screenshots of the application shell's own windows under Xvfb: the welcome panel online (its
# page from a loopback server) and offline (the page from the resources), the about window and
# the licence-agreement consent window. The window tests reach those states and grab the screen
# when KESTORA_ROAD_SCREENSHOTS names a folder.
#
#   tools/screenshots/shell.sh BUILD_DIR [OUT_DIR]
#
# The web engine starts as root only with its sandbox off; this script (like the tests) says so
# when it runs as root. The application never does.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: shell.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target kestora_tests_app_welcomeengine kestora_tests_app_about
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
shoot() {
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} KESTORA_ROAD_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
        KESTORA_SOURCE_DIR=$source_dir xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/$1" --gtest_filter="$2"
}
shoot app_welcomeengine/kestora_tests_app_welcomeengine 'WelcomeOnTheEngine.*'
shoot app_about/kestora_tests_app_about 'AboutWindow.APicture*:Consent.TheWindowShowsTheAgreementText'
ls -l "$out"/welcome-*.png "$out"/about-window.png "$out"/consent-window.png
