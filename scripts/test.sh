#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once as built, once under ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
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

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900
}

# No optimisation and no debug information: the suites check behaviour, the benchmarks are run by hand.
# Warnings are errors in the first build; the second is there for what the sanitizers see at run time.
run_suite build-test -DCMAKE_BUILD_TYPE= -DPRAXO_WERROR=ON
# The Debian package of that build, unpacked into a temporary root and checked there.
scripts/package-check.sh build-test
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O1 -DPRAXO_SANITIZE=ON -DPRAXO_BENCH=OFF
