#!/usr/bin/env bash
# Puts the pictures taken by the end-to-end suite (every tab and dialog of a doctor's morning, the printed
# prescription, drugdesk) into docs/screenshots, which the README shows.
#   scripts/update-screenshots.sh [BUILD_FOLDER]      (default build-test, the folder scripts/test.sh uses)
# The suite must have run in that folder: ctest --test-dir BUILD_FOLDER -L e2e
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-test}" && pwd)
from=$build/e2e/screenshots
if ! ls "$from"/*.png >/dev/null 2>&1; then
    echo "No pictures in $from: run the end-to-end suite first (ctest --test-dir $build -L e2e)." >&2
    exit 1
fi
to=$root/docs/screenshots
mkdir -p "$to"
rm -f "$to"/*.png
cp "$from"/*.png "$to"/
echo "$(ls "$to"/*.png | wc -l) pictures copied to docs/screenshots."
# The user guide shows the same pictures: refresh the copies it ships with.
for f in "$root"/demo/Help/images/*.png; do
    name=$(basename "$f")
    if [ -f "$to/$name" ]; then cp "$to/$name" "$f"; fi
done
