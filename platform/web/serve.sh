#!/usr/bin/env bash
# Builds the web page into build-web and serves it on this machine only.
# Usage: platform/web/serve.sh [PORT]   (then open the address it prints)
set -euo pipefail
cd "$(dirname "$0")/../.."
port=${1:-8000}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web --parallel "$(nproc)"
echo "zcube: open http://127.0.0.1:$port/zcube.html"
cd build-web/page
exec python3 -m http.server --bind 127.0.0.1 "$port"
