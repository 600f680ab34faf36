#!/usr/bin/env bash
# Regenerates the printed samples shown in the README (docs/ordonnance-normale.png, docs/ordonnance-100.png)
# from the PDF files the printing tests print; BUILD names the build folder (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake --build "$build" --target tst_prescription_printing
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
PRAXO_PRINT_SAMPLES="$out" QT_QPA_PLATFORM=offscreen "$build/tests/tst_prescription_printing" readmeSamples >/dev/null
mkdir -p "$root/docs"
pdftoppm -r 100 -png -singlefile "$out/BERNARD Louise - Ordonnance - 2024-03-12 - original.pdf" \
    "$root/docs/ordonnance-normale"
pdftoppm -r 100 -png -singlefile "$out/BERNARD Louise - Ordonnance 100% - 2024-03-12 - original.pdf" \
    "$root/docs/ordonnance-100"
echo "docs/ordonnance-normale.png, docs/ordonnance-100.png"
