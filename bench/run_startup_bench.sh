#!/usr/bin/env bash
# The small-company benchmark: "rendo export" of the demo manufacturer (about 800 journal lines), where
# the time goes to starting the engine, attaching the two databases and the transactions around the
# work rather than to the journal. Runs an older and a newer rendo side by side on one demo installation.
#
#   bench/run_startup_bench.sh --old OLD_RENDO [--new NEW_RENDO] [--reps R] [--work DIR] [--no-build]
#
#   --old BIN    the rendo to compare with, for example one built from main (see docs/benchmark.md);
#                its program folder must hold the AppInfo.ini it was built with
#   --new BIN    the rendo measured (default: build/bin/rendo, built first unless --no-build)
#   --reps R     timed runs of each program (default 15), after one untimed run of each
#   --work DIR   folder of the demo installation; one made there before is used again.
#                Default: a new temporary folder, removed at the end.
#   --no-build   use build/bin/rendo as it is
#
# Both programs export the same data set, alternately, so that a disturbance of the machine touches
# both. Prints for each the median and the spread of the wall time, the median processor time (user
# and system) and, when strace is installed, the synchronous writes of one run (pwrite64 to a database
# opened with forced writes, and fsync); checks that both made the same file byte for byte; and a PASS
# or FAIL line for the target (the newer export under 0.3 s). Always exits 0 when the measurement could
# be made: it is a measurement, not a test.
#
# Environment: BUILD_DIR (default build), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
old=
new=$build/bin/rendo
reps=15
work=
build_first=1

while [ $# -gt 0 ]; do
    case "$1" in
        --old) old=${2:?--old needs a program}; shift 2 ;;
        --new) new=${2:?--new needs a program}; build_first=0; shift 2 ;;
        --reps) reps=${2:?--reps needs a number}; shift 2 ;;
        --work) work=${2:?--work needs a folder}; shift 2 ;;
        --no-build) build_first=0; shift ;;
        *) sed -n '6,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
[ -n "$old" ] || { sed -n '6,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
case "$reps" in ''|*[!0-9]*|0) echo "--reps needs a whole number above 0" >&2; exit 2 ;; esac

# Processor times come from GNU time (Debian package "time").
if [ ! -x /usr/bin/time ]; then
    echo "installing the Debian package 'time' for /usr/bin/time"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends time >/dev/null
fi

[ "$build_first" -eq 1 ] && cmake --build "$build" --target rendo >/dev/null
for p in "$old" "$new"; do
    [ -x "$p" ] || { echo "$p is missing or not a program" >&2; exit 1; }
    [ -f "$(dirname "$p")/AppInfo.ini" ] || { echo "$(dirname "$p")/AppInfo.ini is missing" >&2; exit 1; }
done
old=$(cd "$(dirname "$old")" && pwd)/$(basename "$old")
new=$(cd "$(dirname "$new")" && pwd)/$(basename "$new")

if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/shosei-startup.XXXXXX")
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
fi
demo=$work/demo
[ -f "$demo/env.sh" ] || "$new" demo "$demo" >/dev/null
# shellcheck disable=SC1091
. "$demo/env.sh"
export SHOSEI_PASSWORD=demo
data=$SHOSEI_COMMON_APPDATA/Quorvis/data/0001

# One run: appends "<wall ms> <processor ms>" to the file named first. Fails on a non-zero exit.
run() { # results-file out-file program
    local results=$1 out=$2 program=$3 stats start end rc
    stats=$(mktemp "$work/time.XXXXXX")
    start=$(date +%s%N)
    set +e
    /usr/bin/time -f '%U %S' -o "$stats" "$program" export "$data" --out "$out" --operator 10 \
        >/dev/null 2>"$work/last-stderr"
    rc=$?
    set -e
    end=$(date +%s%N)
    if [ $rc -ne 0 ]; then
        echo "FAILED: $program export (exit $rc)" >&2
        sed 's/^/  /' "$work/last-stderr" >&2
        exit 1
    fi
    echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$stats" | awk '{printf "%d", ($1 + $2) * 1000}')" >>"$results"
    rm -f "$stats"
}

old_runs=$work/old-runs
new_runs=$work/new-runs
rm -f "$old_runs" "$new_runs" "$work/warm"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Untimed: programs, libraries and database files come into the system's cache.
run "$work/warm" "$work/old.xml" "$old"
run "$work/warm" "$work/new.xml" "$new"
for ((i = 1; i <= reps; i++)); do
    run "$old_runs" "$work/old.xml" "$old"
    run "$new_runs" "$work/new.xml" "$new"
done

median() { sort -n | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
spread() { sort -n | awk '{v[NR] = $1} END {printf "%d–%d ms", v[1], v[NR]}'; }
ms() { awk -v m="$1" 'BEGIN {printf "%.3f s", m / 1000}'; }

# Writes the engine waits for: page writes to a database opened with O_DSYNC (forced writes) and fsync.
sync_writes() { # program
    command -v strace >/dev/null || { echo "(strace not installed)"; return; }
    local trace=$work/strace.txt
    strace -f -e trace=openat,pwrite64,fsync,fdatasync -o "$trace" \
        "$1" export "$data" --out "$work/strace.xml" --operator 10 >/dev/null 2>&1 || true
    awk '
        /openat\(.*O_DSYNC/ { if (match($0, /= [0-9]+$/)) dsync[substr($0, RSTART + 2)] = 1 }
        /pwrite64\(/ { if (match($0, /pwrite64\([0-9]+/)) { fd = substr($0, RSTART + 9, RLENGTH - 9); if (fd in dsync) w++ } }
        /fsync\(|fdatasync\(/ { f++ }
        END { printf "%d page writes with O_DSYNC, %d fsync", w, f }' "$trace"
}

cpu=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "machine:      $(nproc) cores, ${cpu:-unknown CPU}, $(awk '/^MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
echo "load average: $load_before before the runs, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "data set:     the demo manufacturer ($data), $reps runs of each after one untimed run"
for which in old new; do
    runs=$work/$which-runs
    program=$old
    [ "$which" = new ] && program=$new
    echo "$which:          $program"
    echo "  wall:       median $(ms "$(cut -d' ' -f1 "$runs" | median)") ($(cut -d' ' -f1 "$runs" | spread))"
    echo "  processor:  median $(ms "$(cut -d' ' -f2 "$runs" | median)") (user and system)"
    echo "  waits for:  $(sync_writes "$program")"
done
if cmp -s "$work/old.xml" "$work/new.xml"; then
    echo "same file:    yes, byte for byte"
else
    echo "same file:    NO, the files differ"
fi
new_ms=$(cut -d' ' -f1 "$new_runs" | median)
if [ "$new_ms" -lt 300 ]; then
    echo "PASS time:    the newer export takes $(ms "$new_ms") (target under 0.3 s)"
else
    echo "FAIL time:    the newer export takes $(ms "$new_ms") (target under 0.3 s)"
fi
exit 0
