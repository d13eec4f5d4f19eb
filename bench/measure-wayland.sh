#!/usr/bin/env bash
# Measures zcube's window on a Wayland compositor without Xwayland: weston
# (x11 backend, pixman renderer) on an Xvfb display of its own, zcube with
# WAYLAND_DISPLAY and no DISPLAY. Prints zcube's and weston's CPU from /proc
#  1. at rest: the pointer still over the window,
#  2. turning: xdotool moves the pointer about 70 times a second over the
#     part of weston's output that the window covers wherever it is placed.
# Usage: bench/measure-wayland.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
zcube="$build/platform/linux/zcube"
[[ -x $zcube ]] || { echo "no $zcube: build the tree first" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1200x24 -nolisten tcp -noreset \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
read -r -t 30 -u "$display_fd" number
export DISPLAY=:$number
# Off weston's window: weston's x11 backend takes the pointer's place from
# the X server where it enters the window, then follows its motion.
xdotool mousemove 1550 1150

mkdir -m 700 "$work/runtime"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"
socket=zcube-measure-$$
XDG_RUNTIME_DIR=$work/runtime weston --backend=x11-backend.so --use-pixman \
  --socket="$socket" --config="$work/weston.ini" --width=1280 --height=1024 \
  >"$work/weston.log" 2>&1 &
weston=$!
pids+=("$weston")
for ((i = 0; i < 300; i++)); do
  [[ -S $work/runtime/$socket ]] && break
  sleep 0.1
done
[[ -S $work/runtime/$socket ]] || { echo "weston did not start" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# Prints the CPU of zcube and weston over the next $seconds seconds.
measure() {
  local z0 w0 t0 z1 w1 t1
  z0=$(cpu_ticks "$program") w0=$(cpu_ticks "$weston") t0=$(date +%s.%N)
  sleep "$seconds"
  z1=$(cpu_ticks "$program") w1=$(cpu_ticks "$weston") t1=$(date +%s.%N)
  awk -v z=$((z1 - z0)) -v w=$((w1 - w0)) -v t="$ticks" -v a="$t0" -v b="$t1" 'BEGIN {
    e = b - a
    printf "zcube CPU:  %.2f s in %.2f s = %.2f%% of one core\n", z / t, e, z / t / e * 100
    printf "weston CPU: %.2f s in %.2f s = %.2f%% of one core\n", w / t, e, w / t / e * 100
  }'
}

# The window (960x720, placed by weston anywhere in the 1280x1024 output)
# always covers x 320..959, y 304..719 of the output, weston's window being
# at the Xvfb's top left.
xdotool mousemove 640 512
printf 'x' >"$work/key"
env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$socket" \
  "$zcube" <"$work/key" >/dev/null 2>"$work/zcube.log" &
program=$!
pids+=("$program")
sleep 2  # the window opens and settles
echo "== zcube on weston at rest for $seconds s, the pointer still"
measure

echo "== zcube on weston, turned by the pointer for $seconds s"
moves=()
frames=$((seconds * 70 + 140))
for ((i = 0; i < frames; i++)); do
  moves+=(mousemove $((320 + (i * 7) % 640)) $((304 + (i * 5) % 416)) sleep 0.014)
done
xdotool "${moves[@]}" &
mover=$!
pids+=("$mover")
sleep 1  # let the motion settle in
measure
kill "$mover" 2>/dev/null || true
xdotool mousemove 640 512 click 1
wait "$program"
