#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, and only those missing.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev libsqlite3-dev libxlsxwriter-dev libzip-dev
      libgl-dev libqt6opengl6-dev qt6-charts-dev libcsv-dev qt6-translations-l10n fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming fonts-wqy-microhei python3 python3-openpyxl python3-docx
      poppler-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Chinese face names our documents use (宋体, 黑体, …) mapped to the installed Simplified Chinese
# faces, for every program that lays the documents out (LibreOffice among them).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
conf=64-quelvar-chinese-font-names.conf
if ! cmp -s "$here/resources/fontconfig/$conf" "/etc/fonts/conf.d/$conf"; then
  echo "Installing /etc/fonts/conf.d/$conf"
  # Without it everything still builds and runs; only documents' Chinese faces fall back to Noto.
  if ! $SUDO install -m 644 "$here/resources/fontconfig/$conf" "/etc/fonts/conf.d/$conf"; then
    echo "Could not install /etc/fonts/conf.d/$conf (documents will use the fallback Chinese face)" >&2
  fi
fi
