#!/usr/bin/env bash
# The data selection benchmark: the dialog opened, re-sorted and searched with thousands of data sets.
#
#   bench/run_data_selection_bench.sh [--sets N] [--reps R] [--no-build]
#
# Builds rendo and bench_data_selection (only those targets), makes an installation in a temporary
# folder ("rendo init"), fills its data list with N data sets (default 5000) and prints the median and
# worst time of each step over R runs (default 7). A measurement, not a test: exits 0 when it could be
# made. Environment: BUILD_DIR (default build), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sets=5000
reps=7
build_first=1
while [ $# -gt 0 ]; do
    case "$1" in
        --sets) sets=${2:?--sets needs a number}; shift 2 ;;
        --reps) reps=${2:?--reps needs a number}; shift 2 ;;
        --no-build) build_first=0; shift ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

if [ "$build_first" = 1 ]; then
    cmake --build "$build" --target rendo bench_data_selection >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/rendo" init "$work/inst" >/dev/null
# shellcheck disable=SC1091
. "$work/inst/env.sh"
QT_QPA_PLATFORM=offscreen "$build/bin/bench_data_selection" --sets "$sets" --reps "$reps"
