#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated location server with its demo
# project on loopback and then the application. The server stops when the application exits.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What the run starts, and no more: the tests and benchmarks are built by scripts/test.sh.
MORVANDE_BUILD_TARGETS="morvande morvande-simserver morvande-simsniffer userguide" "$repo/scripts/setup.sh"
build="${MORVANDE_BUILD_DIR:-$repo/build}"
port="${MORVANDE_SIM_PORT:-8765}"

# --sniffer (anywhere among the arguments; the others go to the application) also starts the
# simulated radio sniffer on a pseudo-terminal, linked at $sniffer_link for the port dialog.
sniffer=0
app_args=()
for arg in "$@"; do
    if [ "$arg" = "--sniffer" ]; then
        sniffer=1
    else
        app_args+=("$arg")
    fi
done
set -- "${app_args[@]}"
sniffer_link="${TMPDIR:-/tmp}/morvande-sniffer-$port"

sim_pid=""
sniffer_pid=""
xvfb_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    if [ -n "$sniffer_pid" ]; then
        kill "$sniffer_pid" 2>/dev/null || true
        wait "$sniffer_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# The demo's firmware, a single image and a package that the demo's anchors take, for the
# firmware window; written afresh on every run.
firmware_dir="$build/demo-firmware"
if [ -x "$build/bin/morvande-simserver" ] \
    && "$build/bin/morvande-simserver" --write-demo-firmware "$firmware_dir" >/dev/null; then
    echo "Demo firmware for the firmware window: $firmware_dir"
fi

if [ -x "$build/bin/morvande-simserver" ]; then
    "$build/bin/morvande-simserver" --listen 127.0.0.1 --port "$port" --demo &
    sim_pid=$!
    # Wait until it accepts connections, so the application finds it from the start.
    for _ in $(seq 1 50); do
        if ! kill -0 "$sim_pid" 2>/dev/null; then
            echo "The simulated location server did not start (port $port in use? set MORVANDE_SIM_PORT)" >&2
            exit 1
        fi
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            break
        fi
        sleep 0.2
    done
else
    echo "No simulated location server in $build/bin: starting the application alone" >&2
fi

if [ "$sniffer" = 1 ]; then
    if [ -x "$build/bin/morvande-simsniffer" ]; then
        "$build/bin/morvande-simsniffer" --link "$sniffer_link" &
        sniffer_pid=$!
        echo "Sniffer console: press Start and type $sniffer_link as the serial port"
    else
        echo "No simulated sniffer in $build/bin: starting without it" >&2
    fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    echo "No display found: starting the application under Xvfb on :$display"
    Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
fi

# Not exec'd: the trap above must still stop the server when the application ends.
status=0
"$build/bin/morvande" "$@" || status=$?
exit "$status"
