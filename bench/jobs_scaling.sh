#!/usr/bin/env bash
# firtree-calc --csv on full design rows with 1, 8 and 15 jobs (or JOBS_LIST),
# one or more builds, in interleaved rounds: how the batch scales with its
# workers on a machine shared with other work.
#
#   bench/jobs_scaling.sh ROWS ROUNDS NAME=FIRTREE_CALC [NAME=FIRTREE_CALC...]
#   bench/jobs_scaling.sh 1000000 7 now=build/release/cli/firtree-calc
#
# Generates ROWS rows of the 23 inputs, each within +-10 % of the worked
# example, as six significant digits. Each round runs every build with every
# number of jobs once, in turns (FORMAT=csv, or json for JSON Lines), and
# records the wall time, the processor time, the context switches (voluntary
# and involuntary, from /usr/bin/time -v) and the largest resident set.
# Prints for each build and number of jobs the median wall time with its
# spread, the median switches and resident set, the load average before and
# after the rounds, and each build's median at every number of jobs against
# its median at 8. COMPARE=1 also checks that every build writes the same
# bytes at every number of jobs.
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,18p' "$0" >&2; exit 2; }
rows=$1 rounds=$2
shift 2
names=() calcs=()
for pair in "$@"; do
  names+=("${pair%%=*}")
  calcs+=("${pair#*=}")
  [ -x "${pair#*=}" ] || { echo "no firtree-calc at ${pair#*=}" >&2; exit 2; }
done
jobsList=${JOBS_LIST:-1 8 15}
format=${FORMAT:-csv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$rows" "$work/rows.csv" <<'PY'
import random, sys
defaults = {"Rho": 7850, "n": 3000, "Cl": 220000, "Cb": 15000, "Cp": 20000, "Zl": 90,
            "Nz": 4, "Pu": 1940, "B2": 0.15, "a": 0.04, "Rk": 0.625, "Alpha": 30,
            "S": 0.012, "d": 0.01, "L": 0.015, "L1": 0.03, "e1": 0.01, "e2": 0.005,
            "R": 0.002, "r": 0.001, "Gap": 0.0005, "Ll": 0.74, "t": 0.06}
rows, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
with open(path, "w") as out:
    out.write(",".join(defaults) + "\n")
    for _ in range(rows):
        out.write(",".join("%.6g" % (v * rng.uniform(0.9, 1.1)) for v in defaults.values()))
        out.write("\n")
PY
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average before $(cut -d' ' -f1-3 /proc/loadavg), $rows rows ($(stat -c %s "$work/rows.csv") bytes), format $format, $rounds rounds"

for ((round = 0; round < rounds; round++)); do
  for j in $jobsList; do
    for i in "${!calcs[@]}"; do
      start=$EPOCHREALTIME
      /usr/bin/time -v -o "$work/time" "${calcs[$i]}" --csv "$work/rows.csv" --decimal-mark . \
        --format "$format" --jobs "$j" >/dev/null
      wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }')
      awk -v name="${names[$i]}" -v j="$j" -v wall="$wall" -F': ' '
        /User time/ { user = $2 } /System time/ { sys = $2 }
        /Voluntary context switches/ { vol = $2 } /Involuntary context switches/ { inv = $2 }
        /Maximum resident set size/ { rss = $2 }
        END { print name, j, wall, user + sys, vol, inv, rss }' "$work/time" >>"$work/results"
    done
  done
done
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$work/results" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, jobs, wall, cpu, vol, inv, rss = line.split()
    runs.setdefault((name, int(jobs)), []).append((float(wall), float(cpu), int(vol), int(inv), int(rss)))
median = lambda values: statistics.median(values)
for (name, jobs), values in runs.items():
    walls = [v[0] for v in values]
    base = runs.get((name, 8))
    against = f", {median(walls) / median([v[0] for v in base]):.3f}x its 8 jobs" if base else ""
    print(f"{name:10} jobs {jobs:3}: wall {median(walls):.3f} s ({min(walls):.3f}-{max(walls):.3f}), "
          f"processor {median([v[1] for v in values]):.2f} s, switches {median([v[2] for v in values]):.0f} "
          f"voluntary + {median([v[3] for v in values]):.0f} involuntary, "
          f"{median([v[4] for v in values]):.0f} KB largest resident set{against}")
PY

if [ "${COMPARE:-0}" = 1 ]; then
  first=
  for i in "${!calcs[@]}"; do
    for j in $jobsList; do
      "${calcs[$i]}" --csv "$work/rows.csv" --decimal-mark . --format "$format" --jobs "$j" >"$work/out"
      sum=$(sha256sum <"$work/out" | cut -d' ' -f1)
      echo "${names[$i]} jobs $j: $sum"
      [ -z "$first" ] && first=$sum
      [ "$sum" = "$first" ] || { echo "output differs" >&2; exit 1; }
    done
  done
  echo "the same bytes from every build at every number of jobs"
fi
