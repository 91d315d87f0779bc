#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: unit, GUI
# (offscreen), interop and end-to-end (Xvfb); then the same suites on a second
# build with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the run; then the bounded fuzz runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"

jobs=$(nproc)
status=0

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
(cd "$root/build" && ctest --output-on-failure -j "$jobs") || status=1

# The sanitized build, without the benchmarks. A report ends the process that
# makes it with a non-zero code, which fails its test; the tests' output is
# searched for reports as well, so that none can pass unseen.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVAT_SANITIZE=ON -DQUORVAT_BENCH=OFF
cmake --build "$root/build-asan" -j "$jobs"
(
  cd "$root/build-asan"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
  # Sanitized programs are slower: the end-to-end waits get longer bounds.
  export E2E_TIMEOUT=90
  ctest --output-on-failure -j "$jobs"
) || status=1
if grep -E 'runtime error:|ERROR: (Address|Leak)Sanitizer' "$root/build-asan/Testing/Temporary/LastTest.log"; then
  echo "FAIL: the sanitizers reported in the tests above"
  status=1
fi

# The readers of outside input under libFuzzer, each for a bounded time.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUORVAT_FUZZ=ON -DQUORVAT_BENCH=OFF
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_targets
(cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz -j "$jobs") || status=1

exit $status
