#!/usr/bin/env bash
# Runs a test program on an X server of its own with a window manager (openbox), for what only a
# window manager decides: which window stays above which, which one is active.
# Usage: underwm.sh <program> [arguments...]
# QZ_TEST_DISPLAY: the first display number to try (default 241); the next free one is taken.
set -uo pipefail
if [ -z "${QZ_UNDER_XVFB:-}" ]; then
  exec env QZ_UNDER_XVFB=1 xvfb-run -a -n "${QZ_TEST_DISPLAY:-241}" -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$@"
fi
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null' EXIT
# The window manager is up once it names itself on the root window.
for _ in $(seq 1 400); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || { echo "underwm.sh: openbox did not start" >&2; exit 1; }
  sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
