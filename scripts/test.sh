#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: one clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, which makes the sample data, compiles the
# benchmarks and runs every test and every fuzz target. The tests run once, under the
# sanitizers: they catch all the release run would and more, and a second compile and run would
# double the time on a small machine. MARIVO_RELEASE_TESTS=1 also builds everything in release
# and runs the release tests, beside the sanitizer build.
# The fuzzing comes last, with a fixed wall budget, MARIVO_FUZZ_BUDGET seconds (120 by default),
# shared by the targets: each gets budget x jobs / targets seconds, at least 2 and at most 10;
# MARIVO_FUZZ_SECONDS sets one figure for every target instead (at least 2). Warnings are errors
# here.
# At its end, pass or fail, it prints the wall time of each stage, how many compiles the
# compiler cache answered and how many parts of the sample data the data cache gave.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MARIVO_JOBS:-$(nproc)}  # nproc follows taskset
fuzz_budget=${MARIVO_FUZZ_BUDGET:-120}
fuzz_seconds=${MARIVO_FUZZ_SECONDS:-}
release_tests=${MARIVO_RELEASE_TESTS:-0}

stage_names=()
stage_times=()
print_times() {
    local status=$?
    stop_beside
    echo "== wall time per stage"
    local i
    for i in "${!stage_names[@]}"; do
        printf '  %-16s %7.1f s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    # How much of the builds came from the compiler cache (counted since the setup stage).
    if command -v ccache >/dev/null; then
        ccache --print-stats 2>/dev/null | awk -F'\t' '
            $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
            $1 == "cache_miss" { misses += $2 }
            END { if (hits + misses > 0) printf "  compiler cache   %d of %d compiles\n", hits, hits + misses }'
    fi
    # How many parts of the sample data the data cache gave (content/BuildGame.cmake).
    local parts=(build/asan/game-stage/parts/*.stamp) cached=(build/asan/game-stage/parts/*.from-cache)
    if [[ -e ${parts[0]} ]]; then
        local taken=0
        [[ -e ${cached[0]} ]] && taken=${#cached[@]}
        printf '  data cache       %d of %d parts\n' "$taken" "${#parts[@]}"
    fi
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

# beside NAME COMMAND...: starts the command at the lowest priority, in a process group of its
# own, while the next stage runs; its output goes to build/NAME.log. join_beside NAME waits for it,
# keeps its wall time and shows the end of its output if it failed.
beside_pid=""
beside_start=""
beside_log=""
beside() {
    local name=$1
    shift
    beside_log=build/${name// /-}.log
    mkdir -p build
    echo "== $name (beside the next stage; output in $beside_log)"
    beside_start=$EPOCHREALTIME
    set -m
    (
        renice -n 19 -p "$BASHPID" >/dev/null
        status=0
        "$@" || status=$?
        echo "$EPOCHREALTIME" >"$beside_log.end"
        exit $status
    ) >"$beside_log" 2>&1 &
    beside_pid=$!
    set +m
}
join_beside() {
    local name=$1 status=0
    wait "$beside_pid" || status=$?
    beside_pid=""
    stage_names+=("$name")
    stage_times+=("$(awk -v a="$beside_start" -v b="$(cat "$beside_log.end" 2>/dev/null || echo "$EPOCHREALTIME")" 'BEGIN { printf "%.1f", b - a }')")
    if ((status != 0)); then
        echo "== $name FAILED; the end of $beside_log:"
        tail -n 200 "$beside_log"
    else
        # What the fuzzing reported per target; a build's lines are only progress.
        grep -E '^-- ' "$beside_log" || true
    fi
    return $status
}
# A failed stage ends the script: the work beside it stops too.
stop_beside() {
    # Only while it runs: the group of a job that has ended is no longer its own.
    if [[ -n $beside_pid ]] && kill -0 "$beside_pid" 2>/dev/null; then
        kill -- "-$beside_pid" 2>/dev/null
    fi
    return 0
}

# build PRESET [CMAKE_OPTION...] [-- TARGET...]: every target of the preset without targets.
build() {
    local preset=$1 options=() targets=()
    shift
    while (($#)) && [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    (($#)) && shift && targets=(--target "$@")
    cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${options[@]}" >/dev/null &&
        cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

# Every fuzz target of the build, $jobs at a time, each from its own working corpus and the
# seed folder the build made for it. A target that fails shows its log and names its reproducer.
fuzz_dir=build/asan/fuzz
fuzz_one() {
    local fuzzer=$1 name
    name=$(basename "$fuzzer")
    local corpus=$fuzz_dir/corpus/$name seeds=()
    mkdir -p "$corpus"
    [[ -d $fuzz_dir/seeds/$name ]] && seeds=("$fuzz_dir/seeds/$name")
    local status=0
    # libFuzzer stops once more than max_total_time seconds have passed: a second past it.
    "$fuzzer" -max_total_time=$((fuzz_seconds - 1)) -timeout=60 \
        -print_final_stats=1 \
        -dict=tests/fuzz/boundaries.dict \
        -artifact_prefix="$fuzz_dir/crashes/$name-" "$corpus" "${seeds[@]}" \
        >"$fuzz_dir/logs/$name.log" 2>&1 || status=$?
    echo "$status" >"$fuzz_dir/logs/$name.status"
}

fuzz() {
    rm -rf "$fuzz_dir/logs"
    mkdir -p "$fuzz_dir/corpus" "$fuzz_dir/logs" "$fuzz_dir/crashes"
    local fuzzers=() fuzzer
    mapfile -t fuzzers <"$fuzz_dir/targets.txt"  # written by the build, one path a line
    # More targets share the same budget rather than lengthen the stage.
    if [[ -z $fuzz_seconds ]]; then
        fuzz_seconds=$((fuzz_budget * jobs / ${#fuzzers[@]}))
        ((fuzz_seconds > 10)) && fuzz_seconds=10
    fi
    ((fuzz_seconds < 2)) && fuzz_seconds=2  # libFuzzer takes 0 for no limit
    echo "-- ${#fuzzers[@]} targets, $fuzz_seconds s each, $jobs at a time"
    local running=0
    for fuzzer in "${fuzzers[@]}"; do
        if ((running >= jobs)); then
            wait -n || true
            running=$((running - 1))
        fi
        fuzz_one "$fuzzer" &
        running=$((running + 1))
    done
    wait
    local failed=0 name log reproducer
    for fuzzer in "${fuzzers[@]}"; do
        name=$(basename "$fuzzer")
        log=$fuzz_dir/logs/$name.log
        if [[ $(cat "$fuzz_dir/logs/$name.status" 2>/dev/null) == 0 ]]; then
            echo "-- $name: $(grep -E '^Done' "$log" | tail -n 1)"
            continue
        fi
        failed=1
        echo "-- $name FAILED (log: $log)"
        # The sanitizer's or libFuzzer's report, without the fuzzing progress before it.
        sed -n '/ERROR: \|runtime error: \|==ERROR\|deadly signal/,$p' "$log" | head -n 40
        reproducer=$(sed -n 's/.*Test unit written to \([^ ]*\).*/\1/p' "$log" | tail -n 1)
        [[ -n $reproducer ]] && echo "-- reproduce with: $fuzzer $reproducer"
    done
    return $failed
}

stage setup scripts/setup.sh
command -v ccache >/dev/null && ccache --zero-stats >/dev/null
# CTest's slots: a walk or a process of short suites keeps a core busy and weighs two, a script
# waiting on the server's real time one (cmake/DiscoverSuites.cmake): two slots a core.
if ((release_tests)); then
    stage "release build" build release
    # The sanitizer build beside the release tests at the lowest priority, taking what the
    # scripts waiting on their server leave idle; it copies the release build's sample data.
    beside "asan build" build asan -DMARIVO_GAME_FROM="$PWD/build/release" -DMARIVO_BENCH=OFF
    stage "release tests" ctest --preset release -j $((jobs * 2))
    join_beside "asan build"
else
    # The client compiled once, by clang under the sanitizers: on a small machine each compile of
    # it is most of the run. That build makes the sample data with its own tools (so they run
    # under the sanitizers on the real content) and compiles the benchmarks without running
    # them; scripts/play.sh makes its release build itself.
    stage "asan build" build asan -DMARIVO_GAME_FROM= -DMARIVO_BENCH=ON
fi
stage "asan tests" ctest --preset asan -j $((jobs * 2))
stage fuzzing fuzz
echo "all tests passed"
