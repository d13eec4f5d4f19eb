#!/usr/bin/env bash
# Measures zcube's window on an Xvfb display of its own, the cube still and
# turning:
#  1. zcube-measure-window: the program in its window with the mouse moving
#     every frame; prints presented frames per second and the process's CPU
#     (also with the window left undrawn, for comparison).
#  2. zcube itself, first with the pointer still over it, then turned by
#     the real pointer (xdotool moves it about 70 times a second); prints
#     zcube's and Xvfb's CPU from /proc for each.
# Usage: bench/measure-window.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
measure="$build/bench/zcube-measure-window"
zcube="$build/platform/linux/zcube"
for program in "$measure" "$zcube"; do
  [[ -x $program ]] || { echo "no $program: build the tree first" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
read -r -t 30 -u "$display_fd" number
export DISPLAY=:$number
unset WAYLAND_DISPLAY

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # user + system time of a process, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# report_cpu WHAT ZCUBE_TICKS XVFB_TICKS START END: CPU shares of one core.
report_cpu() {
  awk -v what="$1" -v z="$2" -v x="$3" -v t="$ticks" -v a="$4" -v b="$5" 'BEGIN {
    elapsed = b - a
    printf "%s: zcube CPU %.2f s in %.2f s = %.2f%% of one core\n", what, z / t, elapsed, z / t / elapsed * 100
    printf "%s: Xvfb CPU  %.2f s in %.2f s = %.2f%% of one core\n", what, x / t, elapsed, x / t / elapsed * 100
  }'
}

echo "== zcube-measure-window, $seconds s, yaw +2 and pitch +1 every frame"
"$measure" "$seconds"
echo "== the same with the window left undrawn: what the rest costs"
"$measure" "$seconds" --no-drawing

echo "== zcube, $seconds s with the pointer still, then $seconds s turned by it"
printf 'x' >"$work/key"
"$zcube" <"$work/key" >/dev/null &
program=$!
pids+=("$program")
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^zcube$' | head -1)
# First the cube at rest: the pointer still over the window.
xdotool mousemove --window "$window" 480 360
sleep 1
start_zcube=$(cpu_ticks "$program")
start_xvfb=$(cpu_ticks "$xvfb")
start_time=$(date +%s.%N)
sleep "$seconds"
report_cpu "pointer still" $(($(cpu_ticks "$program") - start_zcube)) \
  $(($(cpu_ticks "$xvfb") - start_xvfb)) "$start_time" "$(date +%s.%N)"
# Then one xdotool for the whole run: a new place about every 14 ms,
# sweeping yaw and pitch through many values.
moves=()
frames=$((seconds * 70 + 70))
for ((i = 0; i < frames; i++)); do
  moves+=(mousemove --window "$window" $(((i * 7) % 960)) $(((i * 5) % 720)) sleep 0.014)
done
xdotool "${moves[@]}" &
mover=$!
pids+=("$mover")
sleep 1  # let the motion settle in
start_zcube=$(cpu_ticks "$program")
start_xvfb=$(cpu_ticks "$xvfb")
start_time=$(date +%s.%N)
sleep "$seconds"
end_zcube=$(cpu_ticks "$program")
end_xvfb=$(cpu_ticks "$xvfb")
end_time=$(date +%s.%N)
kill "$mover" 2>/dev/null || true
xdotool mousemove --window "$window" 10 10 click 1
wait "$program"
report_cpu "turning" $((end_zcube - start_zcube)) $((end_xvfb - start_xvfb)) \
  "$start_time" "$end_time"
