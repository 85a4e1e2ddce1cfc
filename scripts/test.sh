#!/usr/bin/env bash
# Sets up, builds and runs the tests.  Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  scripts/setup.sh --sanitize build-asan
  build_dir=build-asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  scripts/setup.sh build
  build_dir=build
fi
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
