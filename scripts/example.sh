#!/usr/bin/env bash
# Sets up, builds, and formats the bundled example into out/hello.area.xml.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
mkdir -p out
build/tools/droformat/droformat examples/hello.fo -o out/hello.area.xml
echo "Area tree written to out/hello.area.xml"
