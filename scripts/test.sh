#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the whole program and every test program under AddressSanitizer (leak
#     checking on) + UndefinedBehaviorSanitizer, built with clang;
#  2. the frame, turntable and station instrument fuzzers for FUZZ_SECONDS (60)
#     from their checked-in corpora, while the release build (the compiler and
#     options of scripts/run.sh) is built and its whole suite runs once more at
#     full speed;
#  3. a summary; the script fails when any step failed.
# Test programs run in parallel, longest first (their TIMEOUT is their COST),
# so the run grows with the slowest test rather than with the number of tests.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_packages $TEST_PACKAGES
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
start=$SECONDS
stamp() { printf '   (%d s)\n' $((SECONDS - start)); }

echo "== sanitizer build: everything, clang, ASan + UBSan, fuzzer coverage"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DTV_SANITIZE=ON -DTV_FUZZ=ON -DTV_LINK_ONLY=OFF >/dev/null
cmake --build "$ROOT/build-asan" -j"$jobs"
stamp

echo "== every test under the sanitizers (options set per test by tv_add_test)"
asan_ok=0
# The same options for a test registered some other way.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j"$jobs" || asan_ok=$?
stamp

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$ROOT/build-asan/fuzz-artifacts"
echo "== fuzzing the receivers and decoders for ${FUZZ_SECONDS:-60} s, release build and tests meanwhile"
mkdir -p "$work/link" "$work/turntable" "$work/station"
(
    "$ROOT/build-asan/fuzz/fuzz_link" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
        -artifact_prefix="$ROOT/build-asan/fuzz-artifacts/" "$work/link" "$ROOT/fuzz/corpus" >"$work/fuzz.log" 2>&1
) &
fuzz_pid=$!
# The turntable receivers and frame builders, at the same time.
(
    "$ROOT/build-asan/fuzz/fuzz_turntable" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
        -artifact_prefix="$ROOT/build-asan/fuzz-artifacts/" "$work/turntable" "$ROOT/fuzz/corpus_turntable" \
        >"$work/fuzz_turntable.log" 2>&1
) &
fuzz_turntable_pid=$!
# The chambers' and the DC supply's Modbus replies, at the same time.
(
    "$ROOT/build-asan/fuzz/fuzz_station" -max_total_time="${FUZZ_SECONDS:-60}" -print_final_stats=1 \
        -artifact_prefix="$ROOT/build-asan/fuzz-artifacts/" "$work/station" "$ROOT/fuzz/corpus_station" \
        >"$work/fuzz_station.log" 2>&1
) &
fuzz_station_pid=$!
main_ok=0
{ build_main && ctest --test-dir "$ROOT/build" --output-on-failure -j"$jobs"; } || main_ok=$?
fuzz_ok=0
wait "$fuzz_pid" || fuzz_ok=$?
wait "$fuzz_turntable_pid" || fuzz_ok=$?
wait "$fuzz_station_pid" || fuzz_ok=$?
echo "-- fuzzer: receiver and decoder"
tail -n 12 "$work/fuzz.log"
echo "-- fuzzer: turntable receivers and builders"
tail -n 12 "$work/fuzz_turntable.log"
echo "-- fuzzer: chamber and DC supply replies and builders"
tail -n 12 "$work/fuzz_station.log"
stamp

echo "== summary"
echo "   sanitizer suite: $([ $asan_ok -eq 0 ] && echo passed || echo FAILED)"
echo "   fuzzer:          $([ $fuzz_ok -eq 0 ] && echo passed || echo FAILED)"
echo "   release suite:   $([ $main_ok -eq 0 ] && echo passed || echo FAILED)"
[ $asan_ok -eq 0 ] && [ $fuzz_ok -eq 0 ] && [ $main_ok -eq 0 ]
