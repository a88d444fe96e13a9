#!/usr/bin/env bash
# Starts Kestrom under a private X server with a few sample lists and
# messages and saves a PNG of its main window: tools/screenshot.sh [FILE]
# (default docs/main-window.png).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}

packages=(xvfb xauth x11-utils imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_if() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  sudo_if apt-get -o DPkg::Lock::Timeout=600 update -qq
  sudo_if env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release --target kestrom make_sample_data

home=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Dunmarsh" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Configured once already, so no first-run question covers the window.
printf '[Program]\nInitConfig=1\n' > "$XDG_CONFIG_HOME/Dunmarsh/Kestrom.conf"
build/release/tools/make_sample_data "$XDG_DATA_HOME/Dunmarsh/Kestrom"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
x_pid=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.05; done
DISPLAY=$display QT_QPA_PLATFORM=xcb build/release/app/kestrom &
app_pid=$!
title='Kestrom  -  [untitled]'
for _ in $(seq 100); do
  DISPLAY=$display xwininfo -name "$title" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5  # the splash closes two seconds after the start
mkdir -p "$(dirname "$out")"
DISPLAY=$display /usr/bin/import -window "$title" "$out"
echo "saved $out"
