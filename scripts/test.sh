#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release build (what
# scripts/play.sh ships) and its tests, then one clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer that runs the same tests and every fuzz target, side by side, one
# process per core, each for MARIVO_FUZZ_SECONDS (10 by default). Warnings are errors here.
# At its end, pass or fail, it prints the wall time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MARIVO_JOBS:-$(nproc)}  # nproc follows taskset
fuzz_seconds=${MARIVO_FUZZ_SECONDS:-10}

stage_names=()
stage_times=()
print_times() {
    local status=$?
    echo "== wall time per stage"
    local i
    for i in "${!stage_names[@]}"; do
        printf '  %-16s %7.1f s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    return $status
}
trap print_times EXIT

# stage NAME COMMAND...: runs the command and keeps its wall time under NAME.
stage() {
    local name=$1
    shift
    echo "== $name"
    local start=$EPOCHREALTIME
    local status=0
    "$@" || status=$?
    stage_names+=("$name")
    stage_times+=("$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')")
    return $status
}

build() {
    cmake --preset "$1" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}

# Every fuzz target of the build, at most $jobs at a time, each from its own working corpus
# and the seed folder the build made for it. A failing target names its reproducer.
fuzz() {
    local dir=build/asan/fuzz
    local targets=(build/asan/tests/fuzz/fuzz_*)
    mkdir -p "$dir/corpus" "$dir/logs" "$dir/crashes"
    local failed=0 running=0 name fuzzer
    run_one() {
        local fuzzer=$1 name
        name=$(basename "$fuzzer")
        local corpus=$dir/corpus/$name seeds=()
        mkdir -p "$corpus"
        [[ -d $dir/seeds/$name ]] && seeds=("$dir/seeds/$name")
        "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=60 -print_final_stats=1 \
            -artifact_prefix="$dir/crashes/$name-" "$corpus" "${seeds[@]}" \
            >"$dir/logs/$name.log" 2>&1
    }
    declare -A pids=()
    for fuzzer in "${targets[@]}"; do
        [[ -x $fuzzer ]] || continue
        if ((running >= jobs)); then
            wait -n || true
            running=$((running - 1))
        fi
        run_one "$fuzzer" &
        pids[$fuzzer]=$!
        running=$((running + 1))
    done
    for fuzzer in "${!pids[@]}"; do
        name=$(basename "$fuzzer")
        if wait "${pids[$fuzzer]}"; then
            echo "-- $name: $(grep -E '^Done' "$dir/logs/$name.log" | tail -n 1)"
        else
            failed=1
            echo "-- $name FAILED (log: $dir/logs/$name.log)"
            tail -n 40 "$dir/logs/$name.log"
            local reproducer
            reproducer=$(grep -oE "Test unit written to [^ ]+" "$dir/logs/$name.log" | tail -n 1 |
                         cut -d' ' -f5)
            if [[ -n $reproducer ]]; then
                echo "-- reproduce: $fuzzer $reproducer"
            fi
        fi
    done
    return $failed
}

stage setup scripts/setup.sh
stage "release build" build release
stage "release tests" ctest --preset release -j "$jobs"
stage "asan build" build asan
stage "asan tests" ctest --preset asan -j "$jobs"
stage "fuzzing" fuzz
echo "all tests passed"
