#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS
# (default 60). Usage: tools/fuzz.sh [SECONDS] [TARGET...]
exec "$(dirname "$0")/../tests/fuzz/run.sh" "$@"
