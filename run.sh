#!/usr/bin/env bash
# Installs what is missing, builds the reader (Release) and starts it: ./run.sh [FILE.pdf]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build-release" -j "$(nproc)" --target quillmere
exec "$here/build-release/quillmere" "$@"
