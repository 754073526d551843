#!/usr/bin/env bash
# Installs the Debian packages kivpm needs to build, test and benchmark,
# skipping those already present. Safe to run repeatedly.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libfontconfig-dev libxcb1-dev
  libpcre2-dev
  libbz2-dev liblzma-dev libzstd-dev libisal-dev gzip bzip2 xz-utils zstd
  libgtest-dev libgmock-dev googletest libbenchmark-dev python3
  xvfb xdotool x11-utils xxd openbox
  fonts-dejavu-core fonts-noto-mono fonts-urw-base35
  clang-format
  desktop-file-utils appstream groff-base man-db dpkg-dev file
)
# The benchmarks also compare with a GUI log viewer a user might pick and
# with a parallel bzip2 decoder (timed with GNU time); the screenshots are
# taken with ImageMagick.
case "${1:-}" in
  --bench) PKGS+=(glogg hyperfine ripgrep lbzip2 time) ;;
  --screenshots) PKGS+=(imagemagick) ;;
esac

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
