#!/usr/bin/env bash
# Rewrites the expected files of the tests from what the engine makes now.
#
#   scripts/update-layout-expected.sh                  every expected file (layout and FO tree)
#   scripts/update-layout-expected.sh block            the layout tests of tests/layout/block/
#   scripts/update-layout-expected.sh tests/layout/block/space-after.fo examples/hello.fo
#   scripts/update-layout-expected.sh --fo-tree        the FO trees of tests/data/fo-tree/ only
#
# It builds the test programs in $BUILD_DIR (default: build), runs them with
# DROENGINE_REWRITE_EXPECTED=1 (each case writes its expected file instead of comparing) and
# lists what changed. A new layout .fo gets its first .expected the same way. Read every
# rewritten file as you would read code before you commit it: `git diff tests/`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || { echo "no build in $build: run cmake first (or set BUILD_DIR)" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs one test program in rewrite mode; fails (printing its output) when it fails or runs
# no test at all.
rewrite() {
    local program=$1 filter=$2
    cmake --build "$build" --target "$program" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    DROENGINE_REWRITE_EXPECTED=1 "$build/tests/$program" --gtest_brief=1 --gtest_filter="$filter" >"$log" 2>&1 ||
        { cat "$log" >&2; exit 1; }
    if grep -q '^\[  PASSED  \] 0 tests' "$log"; then
        echo "no test matches $filter" >&2
        exit 1
    fi
    grep '^rewrote ' "$log" || true
}

# A layout case is called after its path below tests/layout (examples/NAME for the bundled
# examples), every character other than a letter or digit written as '_'.
name_of() {
    local p=${1#./}
    p=${p#tests/layout/}
    p=${p%.fo}
    printf '%s' "$p" | tr -c 'A-Za-z0-9' '_'
}

layout=Layout/*
fo_tree=yes
if [ $# -gt 0 ]; then
    layout= fo_tree=
    for arg in "$@"; do
        case $arg in
            --fo-tree) fo_tree=yes; continue ;;
            *.fo) pattern="Layout/LayoutTest.DumpIsAsExpected/$(name_of "$arg")" ;;
            *) pattern="Layout/LayoutTest.DumpIsAsExpected/$(name_of "${arg%/}")_*" ;;
        esac
        layout=${layout:+$layout:}$pattern
    done
fi
[ -z "$layout" ] || rewrite test_layout_LayoutTest "$layout"
[ -z "$fo_tree" ] || rewrite test_formatter_FOTreeOutputTest 'FOTreeOutput.*'
git status --short -- tests/layout tests/data/fo-tree
