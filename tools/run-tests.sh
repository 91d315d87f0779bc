#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# unit, GUI (offscreen), interop, end-to-end (Xvfb) and the bounded fuzz runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"

jobs=$(nproc)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"

status=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1

# The readers of outside input under libFuzzer, each for a bounded time.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUORVAT_FUZZ=ON -DQUORVAT_BENCH=OFF
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_targets
(cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz -j "$jobs") || status=1

exit $status
