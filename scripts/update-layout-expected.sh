#!/usr/bin/env bash
# Rewrites the expected dumps of the layout tests from what the engine makes now.
#
#   scripts/update-layout-expected.sh                  every layout test
#   scripts/update-layout-expected.sh block            the tests of tests/layout/block/
#   scripts/update-layout-expected.sh tests/layout/block/space-after.fo examples/hello.fo
#
# It builds the layout test program in $BUILD_DIR (default: build), runs it with
# DROENGINE_UPDATE_EXPECTED=1 (each case writes its <name>.expected instead of comparing) and
# lists what changed. A new .fo gets its first .expected the same way. Read every rewritten
# dump as you would read code before you commit it: `git diff tests/layout`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || { echo "no build in $build: run cmake first (or set BUILD_DIR)" >&2; exit 2; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --build "$build" --target test_layout_LayoutTest >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

# A case is called after its path below tests/layout (examples/NAME for the bundled
# examples), every character other than a letter or digit written as '_'.
name_of() {
    local p=${1#./}
    p=${p#tests/layout/}
    p=${p%.fo}
    printf '%s' "$p" | tr -c 'A-Za-z0-9' '_'
}
filter=
for arg in "$@"; do
    case $arg in
        *.fo) pattern="Layout/LayoutTest.DumpIsAsExpected/$(name_of "$arg")" ;;
        *) pattern="Layout/LayoutTest.DumpIsAsExpected/$(name_of "${arg%/}")_*" ;;
    esac
    filter=${filter:+$filter:}$pattern
done
DROENGINE_UPDATE_EXPECTED=1 "$build/tests/test_layout_LayoutTest" --gtest_brief=1 \
    --gtest_filter="${filter:-Layout/*}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
if grep -q '^\[  PASSED  \] 0 tests' "$log"; then
    echo "no layout test matches: $*" >&2
    exit 1
fi
grep '^rewrote ' "$log" || echo "no expected file changed"
git status --short -- tests/layout
