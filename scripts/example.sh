#!/usr/bin/env bash
# Sets up, builds, and runs droformat on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
mkdir -p out
build/tools/droformat/droformat examples/hello.fo --fo-tree out/hello.fo-tree.xml
echo "FO tree written to out/hello.fo-tree.xml"
