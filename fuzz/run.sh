#!/usr/bin/env bash
# Builds the address-rules fuzzer with clang into build/fuzz and runs it on a
# copy of fuzz/corpus for the given number of seconds (default 180).
# Installs what is missing first; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}

packages=(clang libclang-rt-14-dev cmake ninja-build pkg-config qt6-base-dev libsqlitecpp-dev
  libsqlite3-dev libsodium-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' \
    || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f build/fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DKESTROM_FUZZ=ON
fi
cmake --build build/fuzz --target address_rules_fuzzer

# The fuzzer adds what it finds to its corpus; the checked-in seeds stay as they are.
work=build/fuzz/corpus
rm -rf "$work"
cp -r fuzz/corpus "$work"
cd build/fuzz
exec fuzz/address_rules_fuzzer -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 corpus
