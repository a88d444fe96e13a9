#!/usr/bin/env bash
# A broadcast tried as a user would: the real program under a private X
# server with a list of RECIPIENTS addresses, its SMTP server reached
# through a relay that delays each way by ONE-WAY-MS milliseconds. xdotool
# puts the list among the recipients, types a message and clicks Send; the
# time until the end box is taken, and the sink's record must hold each
# address of the list once.
#   bench/broadcast_trial.sh [RECIPIENTS [ONE-WAY-MS]]   (default 35000, 5)
# A picture of the end box is saved as build/release/broadcast-trial.png.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-35000}
delay=${2:-5}

# Tools of this try only, not of the project's set-up.
need=()
for tool in Xvfb:xvfb xdpyinfo:x11-utils import:imagemagick xdotool:xdotool sqlite3:sqlite3; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "first: apt-get install --no-install-recommends ${need[*]}" >&2
  exit 2
fi

[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release --target kestrom make_sample_data trial_sink

home=$(mktemp -d)
cleanup() {
  for pid in ${app_pid:-} ${x_pid:-} ${sink_pid:-}; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/Dunmarsh" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The data folder: the sample lists, the empty one filled.
data=$XDG_DATA_HOME/Dunmarsh/Kestrom
build/release/tools/make_sample_data "$data"
sqlite3 "$data/data/libmail.db" \
  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $count)
   INSERT INTO Volunteers (email_address) SELECT 'member' || i || '@example' || (i % 89) || '.net' FROM n;"

record=$home/record
coproc SINK { exec build/release/bench/trial_sink "$record" "$delay"; }
sink_pid=$SINK_PID sink_out=${SINK[0]}
read -r -u "${SINK[0]}" _ sink_port _ relay_port
echo "sink on $sink_port, relay on $relay_port with $delay ms each way"

cat > "$XDG_CONFIG_HOME/Dunmarsh/Kestrom.conf" <<EOF
[Program]
InitConfig=1

[SMTP]
SmtpHost=127.0.0.1
SmtpPort=$relay_port
FromAddr=ann@example.org
ShowTestSend=0
EOF

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
x_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
QT_QPA_PLATFORM=xcb build/release/app/kestrom &
app_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Kestrom  -  \[untitled\]$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not come up" >&2; exit 1; }
sleep 2.5  # the splash closes two seconds after the start
eval "$(xdotool getwindowgeometry --shell "$window")"

# Places in the main window as it opens on this screen with the sample data.
at() { xdotool mousemove $((X + $1)) $((Y + $2)) "${@:3}"; }
at 460 174 click --repeat 2 --delay 80 1  # the list "Volunteers" in the tree
at 210 207 click 1                        # Subject
xdotool type --delay 5 "Trial through a slow relay"
at 180 356 click 1                        # the message
xdotool type --delay 5 "Hello, this is the trial of a broadcast."
sleep 0.3

start=$(date +%s.%N)
at 81 37 click 1  # Send Message Now
done_box=
for _ in $(seq 36000); do
  done_box=$(xdotool search --name '^Kestrom Send$' 2>/dev/null | head -1) && [ -n "$done_box" ] && break
  sleep 0.05
done
end=$(date +%s.%N)
import -window root build/release/broadcast-trial.png
[ -n "$done_box" ] || { echo "no end box within 30 minutes" >&2; exit 1; }

exec {SINK[1]}>&-
read -r -u "$sink_out" counts || true
wait "$sink_pid" 2>/dev/null || true
echo "sink: $counts"

expected=$home/expected
sqlite3 "$data/data/libmail.db" "SELECT email_address FROM Volunteers" | sort > "$expected"
received=$(wc -l < "$record")
twice=$(sort "$record" | uniq -d | wc -l)
differ=$(sort -u "$record" | comm -3 - "$expected" | wc -l)
rtt=$(awk -v d="$delay" 'BEGIN { print 2 * d / 1000 }')
awk -v s="$start" -v e="$end" -v n="$count" -v r="$rtt" 'BEGIN {
  t = int((n + 99) / 100)
  printf "%d recipients through a %.0f ms round trip: %.1f s from Send to the end box\n", n, r * 1000, e - s
  printf "lock-step would wait about %.0f s (103 round trips a transaction), pipelined about %.1f s (3)\n", t * 103 * r, t * 3 * r
}'
echo "record: $received lines, $twice addresses more than once, $differ differing from the list"
[ "$received" -eq "$count" ] && [ "$twice" -eq 0 ] && [ "$differ" -eq 0 ]
