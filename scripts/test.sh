#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a release build, the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

fuzz_seconds=${MARIVO_FUZZ_SECONDS:-10}

for preset in release asan; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done

echo "== fuzz (${fuzz_seconds}s each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    [[ -x $fuzzer ]] || continue
    corpus=build/fuzz/corpus/$(basename "$fuzzer")
    mkdir -p "$corpus"
    log=build/fuzz/$(basename "$fuzzer").log
    seeds=build/fuzz/seeds/$(basename "$fuzzer")  # sample files, where a reader has them
    [[ -d $seeds ]] || seeds=
    if ! "$fuzzer" -max_total_time="$fuzz_seconds" "$corpus" $seeds >"$log" 2>&1; then
        echo "-- $(basename "$fuzzer") FAILED"
        tail -n 60 "$log"
        exit 1
    fi
    echo "-- $(basename "$fuzzer"): $(grep -E '^Done' "$log" | tail -n 1)"
done
echo "all tests passed"
