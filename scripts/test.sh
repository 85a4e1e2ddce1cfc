#!/usr/bin/env bash
# Sets up, builds and runs the tests.  Usage: scripts/test.sh [--sanitize | --tsan]
# --tsan builds only the tests that run the job beside a second host thread, under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
threaded_tests=(test_formatter_FormatterThreadTest test_common_KvLockTest)
if [ "${1:-}" = "--tsan" ]; then
  scripts/setup.sh --tsan build-tsan
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  for t in "${threaded_tests[@]}"; do
    build-tsan/tests/"$t"
  done
  exit 0
fi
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
