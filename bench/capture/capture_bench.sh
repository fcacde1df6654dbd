#!/usr/bin/env bash
# lumenvale-capture by hand: a video's throughput over 1, 2, 4 and 8 jobs at 640x360 on eight
# cores (each run paired against one job with farm-bench, so the ratio survives a machine whose
# speed drifts), and a one-job capture's peak memory against the length of its span.
#
#   bench/capture/capture_bench.sh [BUILD_DIR [FROM_MS TO_MS]]
#
# BUILD_DIR defaults to build/release; the span to the whole show. The whole show takes minutes
# a run at one job: give a shorter span (100000 160000 is a minute over three scenes) for a
# quicker figure. Set RUNS (default 3) and CPUS (default 0,1,2,3,4,5,6,7) to change the pairing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/release}
from=${2:-0}
to=${3:-}
runs=${RUNS:-3}
cpus=${CPUS:-0,1,2,3,4,5,6,7}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$build"
span=(--from "$from")
[[ -n "$to" ]] && span+=(--to "$to")
capture() {  # JOBS FILE [more options]
    local jobs=$1 file=$2
    shift 2
    echo "./lumenvale-capture --size 640x360 --fps 30 ${span[*]} --jobs $jobs --out $out/$file $*"
}

echo "== throughput: N jobs against 1 job (wall-time ratio A/B; B = 1 job), cpus $cpus"
for jobs in 2 4 8; do
    echo "-- $jobs jobs"
    # shellcheck disable=SC2046
    farm-bench -n "$runs" --warmup 0 --pin "$cpus" --timeout 3600 \
        --vs "$(capture 1 one.mp4)" -- $(capture "$jobs" many.mp4)
done

echo "== peak memory of one job against its span (sound streamed, not held)"
for seconds in 1 30 120; do
    echo "-- ${seconds} s from 110 s"
    farm-bench -n 1 --warmup 0 --pin "$cpus" --timeout 3600 -- ./lumenvale-capture \
        --size 640x360 --fps 30 --from 110000 --to $((110000 + seconds * 1000)) --jobs 1 \
        --out "$out/span.mp4"
done
