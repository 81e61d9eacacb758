#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. the normal build (RelWithDebInfo): unit tests headless, then the desktop tests under Xvfb;
#   2. the whole unit suite again under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the concurrency tests (thread pool, coordinator, shared pages) under ThreadSanitizer.
# Before building, every C++ file must be laid out as .clang-format says.
# `./test.sh unit` does only the first half of step 1: the fast headless unit tests.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
only=${1:-all}
case "$only" in
all | unit) ;;
*) echo "usage: ./test.sh [unit]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
./scripts/check-format.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build() { # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    local targets=()
    for t in "${QM_TARGETS[@]}"; do targets+=(--target "$t"); done
    cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

echo "== normal build"
QM_TARGETS=()
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Each unit test is also registered on its own (label "single") for `ctest -R Name`; here the
# binary runs once with all of them.
if [ "$only" = unit ]; then
    (cd build && ctest --output-on-failure -L '^unit$')
    echo "== unit tests passed"
    exit 0
fi
(cd build && ctest --output-on-failure -LE 'concurrency|single')

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build build-asan -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=address
(cd build-asan && ctest --output-on-failure -L '^unit$')

echo "== ThreadSanitizer"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
QM_TARGETS=(quillmere_concurrency_tests)
build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=thread
(cd build-tsan && ctest --output-on-failure -L concurrency)

echo "== all tests passed"
