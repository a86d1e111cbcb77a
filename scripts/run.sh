#!/usr/bin/env bash
# Builds Kestora (release) and starts it; any files given are opened as the desktop would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
files=()
for f in "$@"; do files+=("$(realpath -- "$f")"); done
exec build/release/bin/kestora "${files[@]}"
