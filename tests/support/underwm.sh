#!/usr/bin/env bash
# Runs a test program on an X server of its own with a window manager (openbox), for what only a
# window manager decides: which window stays above which, which one is active.
# Usage: underwm.sh <program> [arguments...]
# QZ_TEST_DISPLAY: the first display number to try (default 241); the next free one is taken.
# QZ_TEST_SCREEN: the screen's size (default 1280x800), to look at a window on another screen.
set -uo pipefail
if [ -z "${QZ_UNDER_XVFB:-}" ]; then
  exec env QZ_UNDER_XVFB=1 xvfb-run -a -n "${QZ_TEST_DISPLAY:-241}" -s "-screen 0 ${QZ_TEST_SCREEN:-1280x800}x24 -nolisten tcp" "$0" "$@"
fi
# On a loaded machine openbox now and then gives up at start (it then names why on its standard
# error); a second or third start finds the server ready.
log=$(mktemp)
wm=
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -f "$log"' EXIT
up=
for attempt in 1 2 3; do
  openbox --sm-disable >/dev/null 2>"$log" &
  wm=$!
  # The window manager is up once it names itself on the root window.
  for _ in $(seq 1 400); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then up=1; break; fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$up" ] && break
  wait "$wm" 2>/dev/null
  sleep 0.5
done
if [ -z "$up" ]; then
  echo "underwm.sh: openbox did not start" >&2
  cat "$log" >&2
  exit 1
fi
QT_QPA_PLATFORM=xcb "$@"
