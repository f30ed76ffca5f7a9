#!/usr/bin/env bash
# The finish benchmark: the time from pressing 完了 in the wizard to the intermediate file, for the demo
# manufacturer and for a large data set, on a real wizard window (offscreen) driven by bench_finish.
#
#   bench/run_finish_bench.sh [--lines N] [--reps R] [--work DIR] [--no-build]
#
#   --lines N    journal rows of the large data set (default 1000000)
#   --reps R     timed runs for each data set (default 3), after one untimed run
#   --work DIR   folder of the installations; the large data set made there before by this script or by
#                bench/run_export_bench.sh --work DIR (same row count) is used again. Default: a new
#                temporary folder, removed at the end.
#   --no-build   use the programs in the build folder as they are
#
# Prints, for each data set, the runs and the medians of: ms until the file exists, ms until the finish
# returned, and the GUI thread's timer ticks meanwhile (the GUI thread keeps running while the file is
# made). A measurement, not a test: exits 0 whenever the measurement could be made.
#
# Environment: BUILD_DIR (default build), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bin=$build/bin
lines=1000000
reps=3
work=
build_first=1

while [ $# -gt 0 ]; do
    case "$1" in
        --lines) lines=${2:?--lines needs a number}; shift 2 ;;
        --reps) reps=${2:?--reps needs a number}; shift 2 ;;
        --work) work=${2:?--work needs a folder}; shift 2 ;;
        --no-build) build_first=0; shift ;;
        *) sed -n '5,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
for n in "$lines" "$reps"; do
    case "$n" in ''|*[!0-9]*|0) echo "--lines and --reps need whole numbers above 0" >&2; exit 2 ;; esac
done

if [ "$build_first" -eq 1 ]; then
    cmake --build "$build" --target rendo bench_make_data bench_finish >/dev/null
fi
for p in rendo bench_make_data bench_finish; do
    [ -x "$bin/$p" ] || { echo "$bin/$p is missing (build it: cmake --build $build --target $p)" >&2; exit 1; }
done

if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/shosei-finish-bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
fi

# --- the data sets -----------------------------------------------------------------------------------
demo=$work/demo
[ -e "$demo/env.sh" ] || "$bin/rendo" demo "$demo" >/dev/null
demo_data=$demo/appdata/Quorvis/data/0001

inst=$work/inst
marker=$work/bench-data-$lines
if [ -f "$marker" ] && [ -d "$(cat "$marker")" ]; then
    large_data=$(cat "$marker")
else
    [ -e "$inst/env.sh" ] || "$bin/rendo" init "$inst" >/dev/null
    echo "making the large data set: $lines journal rows (takes a while)"
    large_data=$("$bin/bench_make_data" "$inst" --lines "$lines" 2>"$work/make-data.log")
    echo "$large_data" >"$marker"
fi

median() { sort -n | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

# Runs bench_finish on one data set of one installation: one untimed run, then the timed ones.
measure() { # label env.sh data-folder
    local label=$1 env=$2 data=$3 runs=$work/finish-runs i
    rm -f "$runs"
    for ((i = 0; i <= reps; i++)); do
        if ! line=$( (
            # shellcheck disable=SC1090
            . "$env"
            SHOSEI_PASSWORD=demo QT_QPA_PLATFORM=offscreen "$bin/bench_finish" "$data" "$work/out.xml"
        ) 2>"$work/last-stderr"); then
            echo "FAILED: bench_finish $data" >&2
            sed 's/^/  /' "$work/last-stderr" >&2
            exit 1
        fi
        [ "$i" -eq 0 ] || echo "$line" >>"$runs"
    done
    echo "$label"
    echo "  runs (file ms, finish ms, ticks): $(tr '\n' ';' <"$runs" | sed 's/;$//; s/;/; /g')"
    echo "  median: file after $(cut -d' ' -f1 "$runs" | median) ms, finish returned after" \
        "$(cut -d' ' -f2 "$runs" | median) ms, $(cut -d' ' -f3 "$runs" | median) GUI timer ticks meanwhile"
}

cpu=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine:      $(nproc) cores, ${cpu:-unknown CPU}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
measure "demo manufacturer ($demo_data)" "$demo/env.sh" "$demo_data"
measure "large data set, $lines journal rows ($large_data)" "$inst/env.sh" "$large_data"
exit 0
