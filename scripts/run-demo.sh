#!/usr/bin/env bash
# Installs what is needed, builds, creates the demo practice when it does not exist yet and starts praxo32 on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-packages.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPRAXO_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)"
export PRAXO_HOME=${PRAXO_HOME:-$root/demo-practice}
db="sqlite:$PRAXO_HOME/praxo.sqlite"
if [ ! -f "$PRAXO_HOME/praxo.sqlite" ]; then
    build-release/bin/praxo32 --database "$db" --create-demo "$root/demo"
fi
if [ ! -f "$PRAXO_HOME/drugs.sqlite" ]; then
    build-release/bin/vdl-import "$root/data/bdpm-sample" "$PRAXO_HOME/drugs.sqlite"
fi
[ -f "$PRAXO_HOME/dllapi.so" ] || cp build-release/bin/dllapi.so "$PRAXO_HOME/" 2>/dev/null || true
exec build-release/bin/praxo32 --database "$db"
