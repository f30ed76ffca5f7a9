#!/usr/bin/env bash
# The export benchmark: "rendo export" end to end against the floor, on one large data set.
#
#   bench/run_export_bench.sh [--server] [--lines N] [--reps R] [--work DIR] [--keep] [--no-build] [--old OLD_RENDO]
#                             [--old-work DIR] [-- EXPORT ARGS]
#
#   --server     a server installation ("rendo init --server"): the data set is made, and the floor and the
#                export both read it, through the installation's Firebird server, started for the runs and
#                stopped afterwards
#   --lines N    journal rows of the data set (default 1000000)
#   --reps R     timed runs of each program (default 5), after one untimed run of each
#   --work DIR   folder of the installation and the data set; a data set made there before by this
#                script (same row count) is used again. Default: a new temporary folder.
#   --keep       keep the temporary folder (the script prints where it is)
#   --no-build   use the programs in the build folder as they are
#   --old BIN    also time an older rendo (for example one built from main) in the same runs, and its
#                processor time; its program folder must hold the AppInfo.ini it was built with
#   --old-work DIR  the older rendo exports the data set that this script made in DIR before (same row
#                count), with that installation: a data set carries the trial balance procedures of the
#                sql/user.sql it was made with, so before and after a change of those the two programs
#                need a data set each (the same seed gives the same journal)
#   -- ARGS      further arguments of "rendo export" (for example -- --tax 0)
#
# Steps: builds rendo, bench_make_data and bench_floor (only those targets); makes an installation
# ("rendo init") and the data set (bench_make_data); then runs, alternately, the floor (bench_floor:
# one grouped query over the journal through the same client library, every row fetched; grouped by tax
# kind too when the export excludes tax) and the
# export ("rendo export" of the data set as the demo operator). Prints the median wall time of each,
# their ratio, the median processor time (user and system) of each, the peak memory (maximum resident
# set) of the export, and a PASS or FAIL line for
# each target: the export within 1.1 times the floor, and under 150 MB. Always exits 0 when the
# measurement could be made: it is a measurement, not a test.
#
# Environment: BUILD_DIR (default build), TMPDIR.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bin=$build/bin
lines=1000000
reps=5
work=
keep=0
build_first=1
server=0
old=
old_work=
export_args=()

while [ $# -gt 0 ]; do
    case "$1" in
        --lines) lines=${2:?--lines needs a number}; shift 2 ;;
        --reps) reps=${2:?--reps needs a number}; shift 2 ;;
        --work) work=${2:?--work needs a folder}; shift 2 ;;
        --keep) keep=1; shift ;;
        --no-build) build_first=0; shift ;;
        --old) old=${2:?--old needs a program}; shift 2 ;;
        --old-work) old_work=${2:?--old-work needs a folder}; shift 2 ;;
        --) shift; export_args=("$@"); break ;;
        --server) server=1; shift ;;
        *) sed -n '4,22p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
for n in "$lines" "$reps"; do
    case "$n" in ''|*[!0-9]*|0) echo "--lines and --reps need whole numbers above 0" >&2; exit 2 ;; esac
done

# Peak memory comes from GNU time (Debian package "time").
if [ ! -x /usr/bin/time ]; then
    echo "installing the Debian package 'time' for /usr/bin/time"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends time >/dev/null
fi

if [ "$build_first" -eq 1 ]; then
    cmake --build "$build" --target rendo bench_make_data bench_floor >/dev/null
fi
for p in rendo bench_make_data bench_floor; do
    [ -x "$bin/$p" ] || { echo "$bin/$p is missing (build it: cmake --build $build --target $p)" >&2; exit 1; }
done

if [ -z "$work" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/shosei-bench.XXXXXX")
    if [ "$keep" -eq 1 ]; then
        echo "work folder: $work"
    else
        trap 'rm -rf "$work"' EXIT
    fi
else
    work_given=1
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
fi
inst=$work/inst
marker=$work/bench-data-$lines
init_args=()
if [ "$server" -eq 1 ]; then
    inst=$work/inst-server
    marker=$work/bench-data-server-$lines
    init_args=(--server)
fi

[ -e "$inst/env.sh" ] || "$bin/rendo" init "$inst" "${init_args[@]}" >/dev/null
# A server installation is used through its server, the data set made included.
if [ "$server" -eq 1 ]; then
    "$bin/rendo" server start "$inst" >/dev/null
    if [ "$keep" -eq 1 ] || [ -n "${work_given:-}" ]; then
        trap '"$bin/rendo" server stop "$inst" >/dev/null' EXIT
    else
        trap '"$bin/rendo" server stop "$inst" >/dev/null; rm -rf "$work"' EXIT
    fi
fi

# --- the data set -----------------------------------------------------------------------------------
if [ -f "$marker" ] && [ -d "$(cat "$marker")" ]; then
    data=$(cat "$marker")
    echo "data set: $data (made before, $lines journal rows)"
else
    echo "making the data set: $lines journal rows"
    start=$(date +%s%N)
    if ! data=$("$bin/bench_make_data" "$inst" --lines "$lines" 2>"$work/make-data.log"); then
        sed 's/^/  /' "$work/make-data.log" >&2
        exit 1
    fi
    sed 's/^bench_make_data: /  /' "$work/make-data.log"
    echo "data set: $data (made in $(( ($(date +%s%N) - start) / 1000000 )) ms)"
    echo "$data" >"$marker"
fi
# shellcheck disable=SC1091
. "$inst/env.sh"
export SHOSEI_PASSWORD=demo

# --- the runs ----------------------------------------------------------------------------------------
# CPU time (user + system, ms) the installation's server has used so far; 0 without a server. The
# server does the database work of both programs in a server installation, so its share counts.
server_pid=
if [ "$server" -eq 1 ]; then
    server_pid=$(cat "$inst/server/firebird/firebird.pid")
fi
server_cpu_ms() {
    if [ -z "$server_pid" ]; then echo 0; return; fi
    awk -v hz="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$server_pid/stat"
}

# One run of a program: appends "<wall ms> <max RSS KB> <CPU ms of the program> <CPU ms of the server>"
# to the file named first. Fails on a non-zero exit.
run() { # results-file program args...
    local results=$1 stats start end rc server_before
    shift
    stats=$(mktemp "$work/time.XXXXXX")
    server_before=$(server_cpu_ms)
    start=$(date +%s%N)
    set +e
    /usr/bin/time -f '%M %U %S' -o "$stats" "$@" >/dev/null 2>"$work/last-stderr"
    rc=$?
    set -e
    end=$(date +%s%N)
    if [ $rc -ne 0 ]; then
        echo "FAILED: $* (exit $rc)" >&2
        sed 's/^/  /' "$work/last-stderr" >&2
        exit 1
    fi
    echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$stats" | awk '{printf "%d %d", $1, ($2 + $3) * 1000}') $(( $(server_cpu_ms) - server_before ))" >>"$results"
    rm -f "$stats"
}

floor_runs=$work/floor-runs
export_runs=$work/export-runs
rm -f "$floor_runs" "$export_runs" "$work/warm"
out=$work/out.xml

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# The floor does the least work of the export's own consumption-tax treatment (see bench/floor.cpp):
# the treatment asked of the export, else the data set's default, which bench_floor reads as the export does.
floor_cmd=("$bin/bench_floor" "$data")
for ((i = 0; i < ${#export_args[@]}; i++)); do
    case "${export_args[$i]}" in
        --tax) floor_cmd+=(--tax "${export_args[$((i + 1))]:-}") ;;
        --tax=*) floor_cmd+=(--tax "${export_args[$i]#--tax=}") ;;
    esac
done
export_cmd=("$bin/rendo" export "$data" --out "$out" --operator 10 "${export_args[@]}")

# Untimed: the database file comes into the system's cache for both.
run "$work/warm" "${floor_cmd[@]}"
floor_report=$(tail -n 1 "$work/last-stderr")
run "$work/warm" "${export_cmd[@]}"
[ -s "$out" ] || { echo "FAILED: the export made no file" >&2; exit 1; }

old_runs=$work/old-runs
rm -f "$old_runs"
old_cmd=()
if [ -n "$old" ]; then
    [ -x "$old" ] && [ -f "$(dirname "$old")/AppInfo.ini" ] || { echo "$old: no program with its AppInfo.ini" >&2; exit 1; }
    old_data=$data
    old_env=()
    if [ -n "$old_work" ]; then
        [ "$server" -eq 0 ] || { echo "--old-work is for a local installation" >&2; exit 1; }
        old_marker=$old_work/bench-data-$lines
        [ -f "$old_marker" ] && [ -f "$old_work/inst/env.sh" ] || { echo "$old_work: no data set of $lines rows made there" >&2; exit 1; }
        old_data=$(cat "$old_marker")
        # The variables of that installation's env.sh, given to the older program alone.
        mapfile -t old_env < <(sed -n "s/^export \([A-Z_]*\)='\(.*\)'\$/\1=\2/p" "$old_work/inst/env.sh")
        old_env+=(SHOSEI_PASSWORD=demo)
    fi
    old_cmd=(env "${old_env[@]}" "$old" export "$old_data" --out "$work/old.xml" --operator 10 "${export_args[@]}")
    run "$work/warm" "${old_cmd[@]}"
fi
for ((i = 1; i <= reps; i++)); do
    run "$floor_runs" "${floor_cmd[@]}"
    run "$export_runs" "${export_cmd[@]}"
    [ -z "$old" ] || run "$old_runs" "${old_cmd[@]}"
done

median() { sort -n | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

floor_ms=$(cut -d' ' -f1 "$floor_runs" | median)
export_ms=$(cut -d' ' -f1 "$export_runs" | median)
export_kb=$(cut -d' ' -f2 "$export_runs" | sort -n | tail -n 1)
floor_kb=$(cut -d' ' -f2 "$floor_runs" | sort -n | tail -n 1)
floor_server_cpu=$(cut -d' ' -f4 "$floor_runs" | median)
export_server_cpu=$(cut -d' ' -f4 "$export_runs" | median)

ms() { awk -v m="$1" 'BEGIN {printf "%.3f s", m / 1000}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }

cpu=$(awk -F': *' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo
echo "machine:      $(nproc) cores, ${cpu:-unknown CPU}, $(awk '/^MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo)"
echo "load average: $load_before before the runs, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "installation: $([ "$server" -eq 1 ] && echo "server ($SHOSEI_SERVER_HOST, loopback), both programs through it" || echo "local, embedded engine")"
echo "data set:     $lines journal rows, database $(du -m "$data"/*.fdb | awk '{print $1}') MB"
echo "export:       rendo export ${export_args[*]:-(default tax treatment of the data set)}, $reps runs after one untimed run"
echo "floor query:  ${floor_report#bench_floor: }"
echo "floor runs:   $(cut -d' ' -f1 "$floor_runs" | tr '\n' ' ')ms"
echo "export runs:  $(cut -d' ' -f1 "$export_runs" | tr '\n' ' ')ms"
cpu_ms() { cut -d' ' -f3 "$1" | median; }
echo "floor:        median $(ms "$floor_ms"), processor $(ms "$(cpu_ms "$floor_runs")"), peak memory $(mb "$floor_kb")"
echo "export:       median $(ms "$export_ms"), processor $(ms "$(cpu_ms "$export_runs")"), peak memory $(mb "$export_kb")"
ratio=$(awk -v e="$export_ms" -v f="$floor_ms" 'BEGIN {printf "%.2f", e / f}')
if [ "$server" -eq 1 ]; then
    echo "server CPU:   during the floor median $(ms "$floor_server_cpu"), during the export median $(ms "$export_server_cpu")"
fi
echo "ratio:        $ratio (export / floor)"
if [ -n "$old" ]; then
    old_ms=$(cut -d' ' -f1 "$old_runs" | median)
    echo "older export: $old${old_work:+ (data set $old_data)}"
    echo "              runs $(cut -d' ' -f1 "$old_runs" | tr '\n' ' ')ms"
    echo "              median $(ms "$old_ms"), processor $(ms "$(cpu_ms "$old_runs")"), ratio $(awk -v e="$old_ms" -v f="$floor_ms" 'BEGIN {printf "%.2f", e / f}')"
    if cmp -s "$out" "$work/old.xml"; then
        echo "              the same file byte for byte"
    else
        echo "              FILES DIFFER: $out $work/old.xml"
    fi
fi
if awk -v e="$export_ms" -v f="$floor_ms" 'BEGIN {exit !(e <= 1.1 * f)}'; then
    echo "PASS time:    the export takes $ratio times the floor (target 1.1 at most)"
else
    echo "FAIL time:    the export takes $ratio times the floor (target 1.1 at most)"
fi
if [ "$export_kb" -lt $((150 * 1024)) ]; then
    echo "PASS memory:  the export peaks at $(mb "$export_kb") (target under 150 MB)"
else
    echo "FAIL memory:  the export peaks at $(mb "$export_kb") (target under 150 MB)"
fi
exit 0
