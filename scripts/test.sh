#!/usr/bin/env bash
# Builds Quillon twice (warnings as errors; AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test of both builds with CTest. Expects the packages of scripts/install-deps.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUILLON_JOBS:-2}
export QT_QPA_PLATFORM=offscreen

# One PostgreSQL server for the ODBC tests of both builds, on a Unix socket in a temporary folder
# (tests/support/PostgresServer.h reads these variables; without them those tests skip).
export QUILLON_TEST_PG_DIR
QUILLON_TEST_PG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillon-pg.XXXXXX")
export QUILLON_TEST_PG_SCRIPT="$root/scripts/pg-test-server.sh"
export QUILLON_TEST_PG_PORT=${QUILLON_TEST_PG_PORT:-54329}
export QUILLON_TEST_PG_USER=${QUILLON_TEST_PG_USER:-quillon}
export QUILLON_TEST_PG_PASSWORD=${QUILLON_TEST_PG_PASSWORD:-quillon-$RANDOM$RANDOM}
export QUILLON_TEST_PG_DATABASE=postgres
stop_pg() {
    bash "$QUILLON_TEST_PG_SCRIPT" stop "$QUILLON_TEST_PG_DIR" || true
    rm -rf "$QUILLON_TEST_PG_DIR"
}
trap stop_pg EXIT
echo "== PostgreSQL test server in $QUILLON_TEST_PG_DIR"
bash "$QUILLON_TEST_PG_SCRIPT" start "$QUILLON_TEST_PG_DIR"

echo "== build with warnings as errors"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
# The benchmarks are built once, in the build above: they are not tests, and building them twice
# only costs time.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
