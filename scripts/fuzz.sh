#!/usr/bin/env bash
# Builds the fuzz targets under fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/, writes their seed corpus and runs each target for a while. A finding ends the
# run non-zero with the fuzzer's report; the input that found it is left in build-fuzz/findings/.
#
# Usage: scripts/fuzz.sh [target|all] [seconds per target]     (all, 60 s each by default)
# Targets: projectfile member schedule stream serveranswer simrequest firmware sniffer schema recentdata devicetable csv
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=(projectfile member schedule stream serveranswer simrequest firmware sniffer schema recentdata devicetable csv)
want="${1:-all}"
seconds="${2:-60}"
if [ "$want" != all ]; then
    if ! printf '%s\n' "${targets[@]}" | grep -qx -- "$want"; then
        echo "fuzz.sh: unknown target '$want'; one of: all ${targets[*]}" >&2
        exit 2
    fi
    targets=("$want")
fi

# The project's packages, clang and its runtime libraries (libFuzzer among them).
MORVANDE_EXTRA_PACKAGES="clang libclang-rt-dev" MORVANDE_SETUP_BUILD=0 "$repo/scripts/setup.sh"

export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build="${MORVANDE_FUZZ_BUILD_DIR:-$repo/build-fuzz}"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMORVANDE_SANITIZE=ON -DMORVANDE_FUZZ=ON
fi
cmake --build "$build" --parallel "${MORVANDE_JOBS:-$(nproc)}" --target fuzzers

# Throw-away home, settings and data folders and offscreen windows, as for the tests.
scratch="$(mktemp -d /tmp/morvande-fuzz-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home,config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$repo/cmake/sanitizers/lsan.supp:print_suppressions=0"

corpus="$build/corpus"
"$build/fuzz/morvande-fuzz-seeds" "$corpus"

status=0
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    log="$build/findings/$target.log"
    mkdir -p "$findings"
    echo "fuzz.sh: $target for ${seconds} s"
    if "$build/fuzz/fuzz_$target" "$corpus/$target" -max_total_time="$seconds" -dict="$repo/fuzz/$target.dict" \
        -artifact_prefix="$findings/" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 > "$log" 2>&1; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
        echo "fuzz.sh: $target: no finding in ${runs:-?} executions"
    else
        status=1
        tail -n 80 "$log"
        echo "fuzz.sh: $target: FINDING (report: $log, input: $findings/)"
    fi
done
exit "$status"
