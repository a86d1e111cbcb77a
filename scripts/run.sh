#!/usr/bin/env bash
# Builds Kestora (release) and starts it; any files given are opened as the desktop would.
set -euo pipefail
# File names are the caller's: relative ones are made absolute before leaving the caller's folder.
files=()
for f in "$@"; do
  case "$f" in
    /*) files+=("$f") ;;
    *) files+=("$PWD/$f") ;;
  esac
done
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/kestora "${files[@]}"
