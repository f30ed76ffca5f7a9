#!/usr/bin/env bash
# The data selection benchmark: the dialog opened, re-sorted and searched with thousands of data sets.
#
#   bench/run_data_selection_bench.sh [--server] [--sets N] [--reps R] [--no-build]
#
# Builds rendo and bench_data_selection (only those targets), makes an installation in a temporary
# folder ("rendo init"), fills its data list with N data sets (default 5000) and prints the median and
# worst time of each step over R runs (default 7). With --server the installation is a server
# installation ("rendo init --server"): its Firebird server is started, the operator logs on as a client
# (SERVER kind) and every database call goes through the server; the server is stopped afterwards, and
# its CPU time during the runs is printed. A measurement, not a test: exits 0 when it could be made.
# Environment: BUILD_DIR (default build), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sets=5000
reps=7
build_first=1
server=0
while [ $# -gt 0 ]; do
    case "$1" in
        --sets) sets=${2:?--sets needs a number}; shift 2 ;;
        --reps) reps=${2:?--reps needs a number}; shift 2 ;;
        --no-build) build_first=0; shift ;;
        --server) server=1; shift ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

if [ "$build_first" = 1 ]; then
    cmake --build "$build" --target rendo bench_data_selection >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_args=(--sets "$sets" --reps "$reps")
if [ "$server" = 1 ]; then
    "$build/bin/rendo" init "$work/inst" --server >/dev/null
    "$build/bin/rendo" server start "$work/inst" >/dev/null
    trap '"$build/bin/rendo" server stop "$work/inst" >/dev/null; rm -rf "$work"' EXIT
    bench_args+=(--server)
else
    "$build/bin/rendo" init "$work/inst" >/dev/null
fi
# shellcheck disable=SC1091
. "$work/inst/env.sh"
cpu_ms() { # user + system CPU time of a process so far, in ms
    awk -v hz="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$1/stat"
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) before the runs ($(nproc) cores)"
if [ "$server" = 1 ]; then
    pid=$(cat "$work/inst/server/firebird/firebird.pid")
    before=$(cpu_ms "$pid")
fi
/usr/bin/time -f 'bench_data_selection: %e s wall, %U s user, %S s system CPU' \
    env QT_QPA_PLATFORM=offscreen "$build/bin/bench_data_selection" "${bench_args[@]}"
if [ "$server" = 1 ]; then
    echo "server: $(( $(cpu_ms "$pid") - before )) ms CPU during the whole run (filling the list included)"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) after the runs"
