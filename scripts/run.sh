#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated location server with its demo
# project on loopback and then the application. The server stops when the application exits.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"
build="${MORVANDE_BUILD_DIR:-$repo/build}"
port="${MORVANDE_SIM_PORT:-8765}"

sim_pid=""
xvfb_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ -x "$build/bin/morvande-simserver" ]; then
    "$build/bin/morvande-simserver" --listen 127.0.0.1 --port "$port" --demo &
    sim_pid=$!
    echo "Simulated location server on http://127.0.0.1:$port (see README for the demo login)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the application under Xvfb on :99"
    Xvfb :99 -screen 0 1600x1000x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:99
    sleep 1
fi

"$build/bin/morvande" "$@"
