#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench), writes the generated players
# tables once into build-bench/tables/<players>/fidejl06.dbf, runs every
# bench/*_bench.cpp and bench/*_bench.sh (the program itself on a virtual
# display) and prints their figures.
#
#   tools/bench.sh                 # 70,000 and 1,000,000 players
#   BENCH_SIZES=70000 tools/bench.sh   # a quicker run on the small table only
#   BENCH_ONLY=engine_bench tools/bench.sh  # one benchmark
#   BENCH_INDEX=1 tools/bench.sh   # the index build only: engine_bench --index-only
#                                  # (ours, its floor, SQLite's settings) and cdx_bench
#
# The machine is shared: the build uses 4 jobs and the benchmarks run one
# after the other.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
tables="$build/tables"
sizes=${BENCH_SIZES:-70000,1000000}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVAT_BENCH=ON >/dev/null

benches=()
for src in "$root"/bench/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  if [[ -n "${BENCH_INDEX:-}" && "$name" != engine_bench && "$name" != cdx_bench ]]; then continue; fi
  if [[ -z "${BENCH_ONLY:-}" || "$name" == "$BENCH_ONLY" ]]; then benches+=("$name"); fi
done
scripts=()
for src in "$root"/bench/*_bench.sh; do
  name=$(basename "$src" .sh)
  if [[ -n "${BENCH_INDEX:-}" ]]; then continue; fi
  if [[ -z "${BENCH_ONLY:-}" || "$name" == "$BENCH_ONLY" ]]; then scripts+=("$name"); fi
done
extra=()
[[ -n "${BENCH_INDEX:-}" ]] && extra+=(--index-only)
targets=(quorvat_make_players "${benches[@]}")
((${#scripts[@]})) && targets+=(quorvat quorvat_window_poll)
cmake --build "$build" -j 4 --target "${targets[@]}"

# The tables: deterministic, so they are written once and kept.
IFS=, read -r -a size_list <<<"$sizes"
for n in "${size_list[@]}"; do
  dbf="$tables/$n/fidejl06.dbf"
  if [[ ! -f "$dbf" ]]; then
    mkdir -p "$tables/$n"
    echo "writing $n players to $dbf"
    "$build/tools/quorvat_make_players" --players "$n" --seed 2006 --out "$dbf.tmp"
    mv "$dbf.tmp" "$dbf"
  fi
done

echo "Release build, $(nproc) cores (shared), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for name in "${benches[@]}"; do
  echo
  echo "== $name"
  if [[ "$name" == engine_bench ]]; then
    "$build/bench/$name" --cache "$tables" --sizes "$sizes" "${extra[@]}" || status=1
  else
    "$build/bench/$name" --cache "$tables" --sizes "$sizes" || status=1
  fi
done
for name in "${scripts[@]}"; do
  echo
  echo "== $name"
  bash "$root/bench/$name.sh" --program "$build/quorvat" --poller "$build/bench/quorvat_window_poll" \
    --cache "$tables" --sizes "$sizes" || status=1
done
exit $status
