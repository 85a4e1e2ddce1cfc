#!/usr/bin/env bash
# Sets up, builds, and formats the bundled example, writing its area tree and its FO tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
mkdir -p out
build/tools/droformat/droformat examples/hello.fo -o out/hello.area.xml
build/tools/droformat/droformat examples/hello.fo --fo-tree out/hello.fo-tree.xml
echo "Area tree written to out/hello.area.xml, FO tree to out/hello.fo-tree.xml"
