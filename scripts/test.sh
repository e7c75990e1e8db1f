#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the core and link tests under AddressSanitizer + UndefinedBehaviorSanitizer (clang),
#  2. the frame fuzzer for 60 s from its checked-in corpus,
#  3. the whole program's tests (CTest's summary closes the run).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages $TEST_PACKAGES
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== sanitizer build (core, link, their tests, fuzzer)"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DTV_SANITIZE=ON -DTV_FUZZ=ON -DTV_LINK_ONLY=ON >/dev/null
cmake --build "$ROOT/build-asan" -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$jobs"

echo "== fuzzing the receiver and decoder for ${FUZZ_SECONDS:-60} s"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$ROOT/build-asan/fuzz/fuzz_link" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" "$ROOT/fuzz/corpus" 2>&1 | tail -n 12
echo "== fuzzing the turntable receivers and builders for ${FUZZ_SECONDS:-60} s"
mkdir -p "$work/turntable"
"$ROOT/build-asan/fuzz/fuzz_turntable" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/turntable" "$ROOT/fuzz/corpus_turntable" 2>&1 | tail -n 12

echo "== main build and tests"
build_main
ctest --test-dir "$ROOT/build" --output-on-failure -j"$jobs"
