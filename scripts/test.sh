#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test once: the few that the sanitizers cannot run on the plain
# build, every other one under ASan and UBSan, and the fuzz targets a bounded number of runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
started=$SECONDS
scripts/install-packages.sh
# Every C and C++ file as .clang-format lays it out: a file that differs stops the run before anything is built.
if ! git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror; then
    echo "Fichiers à mettre en forme : git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i" >&2
    exit 1
fi
# Taken apart from the eval so that a server that cannot start stops the run: without it the database tests
# would skip their PostgreSQL half and the run would still pass.
pg_env=$(scripts/start-test-postgres.sh)
eval "$pg_env"
export PRAXO_TEST_PG_URL
jobs=$(nproc)

# Objects are kept between runs in the user's cache folder; paths are taken relative to the clone, so a fresh
# clone elsewhere finds the objects of the last one.
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
export CCACHE_BASEDIR=$root
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
export CCACHE_NOHASHDIR=1
ccache --zero-stats >/dev/null

configure_and_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}
run_tests() {
    local dir=$1; shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 --no-tests=error "$@"
}
stage() { printf '\n== %s (%d s)\n' "$1" $((SECONDS - started)); }

# No optimisation and no debug information: the suites check behaviour, the benchmarks are run by hand.
# Warnings are errors here, on every file (benchmarks included). Its tests are those the sanitizers cannot run
# (label plain: the doctor's morning through the real window, which checks what is seen, not memory).
stage "Compilation sans assainisseurs, avertissements = erreurs"
configure_and_build build-test -DCMAKE_BUILD_TYPE= -DPRAXO_WERROR=ON
stage "Tests hors assainisseurs"
run_tests build-test -L plain
# The Debian package of that build, unpacked into a temporary root and checked there.
stage "Paquet Debian"
scripts/package-check.sh build-test
# Every other test, under the sanitizers.
stage "Compilation ASan+UBSan"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configure_and_build build-sanitize -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 -DPRAXO_SANITIZE=ON -DPRAXO_BENCH=OFF
stage "Tests sous ASan+UBSan"
run_tests build-sanitize -LE plain
# The fuzz targets need Clang's libFuzzer: only they are built there, and each runs a bounded number of inputs.
stage "Cibles de fuzzing (Clang)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE= -DPRAXO_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target praxo_fuzz
run_tests build-fuzz -L fuzz
stage "Fin"
ccache --show-stats | sed -n '1,6p'
