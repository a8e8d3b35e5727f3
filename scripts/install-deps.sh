#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, and only those missing.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev libsqlite3-dev libxlsxwriter-dev libzip-dev
      libgl-dev libqt6opengl6-dev qt6-charts-dev libcsv-dev qt6-translations-l10n fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming python3 python3-openpyxl python3-docx
      poppler-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
