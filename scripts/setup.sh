#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds the project in build/.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | sed '/^\s*$/d')
# Callers that need more (scripts/fuzz.sh: clang) name it here.
read -r -a extra <<< "${MORVANDE_EXTRA_PACKAGES:-}"
wanted+=("${extra[@]}")
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A fresh clone in another folder still hits the compiler cache.
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

[ "${MORVANDE_SETUP_BUILD:-1}" = 1 ] || exit 0

build="${MORVANDE_BUILD_DIR:-$repo/build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MORVANDE_BUILD_TYPE:-RelWithDebInfo}" ${MORVANDE_CMAKE_ARGS:-}
fi
# MORVANDE_BUILD_TARGETS (names separated by blanks) builds only those; empty builds everything.
targets=()
for target in ${MORVANDE_BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build" --parallel "${MORVANDE_JOBS:-$(nproc)}" "${targets[@]}"
