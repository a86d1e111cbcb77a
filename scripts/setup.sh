#!/usr/bin/env bash
# Installs the Debian packages Kestora builds, runs and tests with.
# Idempotent: when every package is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-l10n-tools libqt6sql6-sqlite
  libexempi-dev exempi libplist-dev libpoppler-qt6-dev libmagick++-dev ghostscript
  libfontconfig-dev libfreetype-dev zlib1g-dev libsqlite3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth attr imagemagick xdotool desktop-file-utils xdg-utils locales fonts-urw-base35 fonts-dejavu-core fonts-liberation
  libicu-dev tzdata plocate qt6-webengine-dev poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
