#!/bin/sh
# The real pellitrane-gui on an X server: it starts, shows its main window
# with the product title, writes its run log, and ends on Escape with
# status 0; a second start meanwhile shows only its message box and ends. Skipped (status 77) where xvfb-run or xdotool is missing.
set -u
program=$1
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing: skipped"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is missing: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run" "$dir/desktop"
export XDG_RUNTIME_DIR="$dir/run" XDG_DESKTOP_DIR="$dir/desktop" HOME="$dir"
unset QT_QPA_PLATFORM

xvfb-run -a sh -c '
  "$1" &
  pid=$!
  window=""
  for i in $(seq 400); do
    window=$(xdotool search --onlyvisible --name "^Pellitrane NSF Converter\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "no window titled Pellitrane NSF Converter"
    kill "$pid"
    exit 1
  fi
  "$1" &
  second=$!
  box=""
  for i in $(seq 400); do
    box=$(xdotool search --onlyvisible --name "^Pellitrane NSF Converter\$" 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { echo "the second start showed no message box"; kill "$pid" "$second"; exit 1; }
  xdotool windowfocus --sync "$box"
  xdotool key Return
  wait "$second" || { echo "the second start did not end by itself"; kill "$pid"; exit 1; }
  xdotool windowfocus --sync "$window"
  xdotool key Escape
  wait "$pid"
' smoke "$program"
status=$?
[ "$status" -eq 0 ] || { echo "pellitrane-gui ended with status $status"; exit 1; }
ls "$dir/desktop"/Pellitrane_log_*.txt >/dev/null 2>&1 || { echo "no run log"; exit 1; }
echo "pellitrane-gui showed its main window and ended on Escape with status 0"
