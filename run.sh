#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quelvar. Extra arguments go to the program
# (for example: ./run.sh --data-dir ~/quelvar-data).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quelvar
exec build/src/app/quelvar "$@"
