#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless with throw-away user folders.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"

scratch="$(mktemp -d /tmp/morvande-tests-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home,config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen

build="${MORVANDE_BUILD_DIR:-$repo/build}"
cd "$build"
ctest --output-on-failure --parallel "${MORVANDE_JOBS:-$(nproc)}" "$@"
