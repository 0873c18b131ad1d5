#!/usr/bin/env bash
# Builds Quorvex (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release -j"$(nproc)" --target quorvex
exec ./build-release/quorvex
