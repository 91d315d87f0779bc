#!/usr/bin/env bash
# Installs what is missing, builds the program, writes the demo rating list
# (synthetic players) into ./demo and starts the program there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-deps.sh"

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVAT_BENCH=OFF
cmake --build "$root/build" -j "$(nproc)" --target quorvat quorvat_make_players quorvat_make_catalogue

demo="$root/demo"
mkdir -p "$demo/i18n"
if [ ! -f "$demo/fidejl06.dbf" ]; then
  "$root/build/tools/quorvat_make_players" --players 70000 --seed 2006 --out "$demo/fidejl06.dbf"
fi
for lang in en_EN eu_EU; do
  "$root/build/tools/quorvat_make_catalogue" "$root/tools/catalogues/$lang.txt" "$demo/i18n/$lang.hit"
done
cd "$demo"
exec "$root/build/quorvat"
