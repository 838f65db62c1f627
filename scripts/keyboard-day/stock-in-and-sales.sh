#!/usr/bin/env bash
# The first part of a business day, driven from the keyboard alone as a clerk would: first
# login, an operator, store rooms, drug classes, a supplier and a customer, three drugs in the
# catalogue, a stock-in of three lines, a wholesale and a retail sale, each slip printed to a PDF.
# A developer's tool (needs Xvfb, openbox, xdotool, xmodmap, xclip, ImageMagick, poppler-utils); not run by CI.
#
#   scripts/keyboard-day/stock-in-and-sales.sh :91 /tmp/day-shots [steps]
#
# steps: a list of the step functions to run (default: all of them, in order).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The typing of Chinese, the read-back of names and the wait for a window (type_text, name,
# expect_window); the rest of the helpers are this script's own.
. "$here/scripts/keyboard-day/lib.sh"
display="${1:?display, e.g. :91}"
shots="${2:?folder for the screenshots}"
mkdir -p "$shots"
work="$(mktemp -d)"
export DISPLAY="$display" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_DATA_HOME/qzgsp" "$XDG_CONFIG_HOME"
bin="$here/build/bin"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  echo "The run's data file and log stay in $work"
}
trap cleanup EXIT

if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 & pids+=($!)
  sleep 1
  openbox >/dev/null 2>&1 & pids+=($!)
  sleep 1
fi
"$bin/qzgsp-newdata" "$XDG_DATA_HOME/qzgsp/qzData.dat"
"$bin/qzgsp" >"$work/qzgsp.log" 2>&1 & pids+=($!)
sleep 4

n=0
k() { for x in "$@"; do xdotool key --delay 80 "$x"; sleep 0.3; done; }
# Chinese through spare key codes mapped before the text is typed (lib.sh).
t() { type_text "$1"; sleep 0.3; }
shot() { n=$((n + 1)); import -window root "$(printf '%s/%02d-%s.png' "$shots" "$n" "$1")"; }
active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
# Sets the print set-up to print into the PDF file $1 (a desk without a printer).
print_to() { k ctrl+s; sleep 1; expect_window "打印设置"; k alt+f ctrl+a; t "$1"; k Return; sleep 0.5; }

login() {
  expect_window "登陆"
  k Down Tab; t 888; k Return; sleep 2
  # The first login asks for the options: 确定 keeps the defaults.
  expect_window "系统设置选项"; shot options; k Return
  # The first-login alert was shown while the login was modal: it is modal over the main
  # window and holds the keyboard until its time is up or its 确定 is pressed.
  sleep 1
  for _ in 1 2 3 4 5; do [ -z "$(active)" ] && k Return; sleep 0.5; done
  wait_gone 系统设置选项
  expect_window "瑞远医药进销存及GSP达标软件"
}

operator() {
  # A person first (人事资料), then the person made an operator with every right.
  k ctrl+r; sleep 1.5; expect_window "人事资料"
  k alt+n; t 001; k Return; name 张三; k Return; name 营业员; k Return; sleep 0.5; shot person
  k alt+F4; sleep 0.5
  k alt+s y; sleep 1; expect_window "操作员定义及授权"
  k alt+a; sleep 1; expect_window "增加操作员"
  k Down Down Tab; t 123; k Tab; t 123; k Return; sleep 0.8
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do k Tab space; done
  shot operator; k alt+c; sleep 0.5
}

rooms() {
  k ctrl+k; sleep 1.5; expect_window "药房仓库资料"
  # Enter walks 编号, 名称, 位置 (visited once), saves; the Enter after a save is 新增 again.
  k alt+n; t 01; k Return; name 主药库; k Return Return Return
  t 02; k Return; name 门市部; k Return Return; sleep 0.5; shot rooms
  k alt+F4; sleep 0.5
}

classes() {
  k ctrl+f; sleep 1.5; expect_window "药品分类"
  k alt+n; t 1; k Return; name 西药; k Return; sleep 0.5
  k shift+Tab shift+Tab Right                      # 中类 of 西药
  k alt+n; t 1; k Return; name 胶囊剂; k Return Return
  t 2; k Return; name 口服液; k Return; sleep 0.5
  k shift+Tab Up shift+Tab Right                   # the list chooses 胶囊剂; its 小类
  k alt+n; t 01; k Return; name 抗生素; k Return; sleep 0.5; shot class-1-1
  k shift+Tab shift+Tab Left shift+Tab Down shift+Tab Right   # 口服液's 小类
  k alt+n; t 01; k Return; name 口服溶液; k Return; sleep 0.5; shot class-1-2
  k alt+F4; sleep 0.5
}

partners() {
  k ctrl+d; sleep 1.5; expect_window "供货商资料"
  k alt+n; t 105; k Return; name 华北制药; k Return Return Return Return Return Return
  t 106; k Return; name 哈药集团; k Return Return Return Return Return; sleep 0.5; shot suppliers
  k alt+F4; sleep 0.5
  k ctrl+h; sleep 1.5; expect_window "客户资料"
  k alt+n; t 101; k Return; name 人民医院; k Return Return Return Return Return Return; sleep 0.5; shot customer
  k alt+F4; sleep 0.5
}

drugs() {
  k ctrl+l; sleep 2; expect_window "药品名录"
  # 盒/粒: 粒 typed over the proposed 盒.
  k alt+n ctrl+a; t 1101001; k Return; name 阿莫西林胶囊; k Return; name 阿莫仙; k Return Return Return
  t '0.25g*24'; k Return; t H13023964; k Return Return; name 华北制药股份有限公司; k Return Return
  name 盒; k Return; name 粒; k Return; t 24; k Return; t 100; k Return; t 0.5; k Return; t 0.8; k Return Return Return
  sleep 0.5; shot drug-1
  # 瓶, every proposal taken with Enter; then 中包装 5, 进价 7, 售价 9.5 typed in their own boxes.
  k Return ctrl+a; t 1201001; k Return; name 葡萄糖酸钙口服溶液; k Return; name 葡萄糖酸钙; k Return Return Return
  t 10ml; k Return; t H20013059; k Return Return; name 哈药集团制药六厂; k Return Return
  name 瓶; k Return Return Return; t 5; k Return; t 7; k Return; t 9.5; k Return Return Return
  sleep 0.5; shot drug-2
  # Three-decimal prices.
  k Return ctrl+a; t 1101002; k Return; name 头孢拉定胶囊; k Return; name 头孢拉定; k Return Return Return
  t '0.25g*12'; k Return; t H10983004; k Return Return; name 华北制药股份有限公司; k Return Return
  name 盒; k Return Return Return Return; t 12.345; k Return; t 15.678; k Return Return Return
  sleep 0.5; shot drug-3
  k alt+F4; sleep 0.5
}

stock_in() {
  print_to "$shots/stock-in.pdf"
  k F3; sleep 2; expect_window "[药品入库]"
  k Return; sleep 0.5; k Return; t 01; k Return; t 105; k Return; sleep 1
  expect_window "回车确定,按ESC键退出本窗口"
  # amx: the unit box first (盒/粒 differ), 进价 11.5 per 盒, 零售价 25, 10 盒, batch, expiry.
  t amx; k Return Return; t 11.5; k Return Return Return; t 25; k Return; t 10; k Return
  t A2301; k Return; t 2029-06; k Return Return Return; sleep 0.5
  t 1201; k Return Return Return Return; t 12; k Return; t 48; k Return
  t B2302; k Return; t 2028-03; k Return Return Return; sleep 0.5
  t 头孢+; k Return Return Return Return; t 19.99; k Return; t 7; k Return
  t C2303; k Return; t 2027-09; k Return Return Return; sleep 0.5; shot stock-in-lines
  k Escape; sleep 0.5; expect_window "[药品入库]"
  k Return Return Return Return; sleep 1
  # The changed 进价 of 阿莫西林 per 粒: keep the catalogue's.
  shot stock-in-question; k alt+n; sleep 1
  expect_window "[药品入库]"; shot stock-in-saved
  k alt+p; sleep 2
}

wholesale() {
  print_to "$shots/wholesale.pdf"
  k shift+F11; sleep 2; expect_window "[药品销售]"
  k Return; sleep 0.5; k Return; t 01; k Return; t 101; k Return; sleep 1
  expect_window "回车确定,按ESC键退出本窗口"
  # list, unit, batch chooser; Enter arms its quantity box; the price box takes the keyboard back.
  t amx; k Return Return Return; sleep 0.8; k Return; t 3; k Return; sleep 0.8
  expect_window "回车确定,按ESC键退出本窗口"; k Return; sleep 0.5
  t 1201; k Return Return; sleep 0.8; k Return; t 12; k Return; sleep 0.8; t 10; k Return; sleep 0.5
  t tldjn; k Return Return; sleep 0.8; k Return; t 2; k Return; sleep 0.8; k Return; sleep 0.5
  shot wholesale-lines
  k Escape; sleep 0.5; expect_window "[药品销售]"
  k Return Return Return Return; name 李四; k Return; sleep 1.5
  shot wholesale-print-question; k alt+y; sleep 2
}

retail() {
  print_to "$shots/retail.pdf"
  k shift+F12; sleep 2; expect_window "[药品销售]"
  k alt+n; sleep 0.5; k Return; t 01; k Return; t 101; k Return; sleep 1
  expect_window "回车确定,按ESC键退出本窗口"
  t amx; k Return Return Down; sleep 0.3; k Return; sleep 0.8; k Return; t 5; k Return; sleep 0.8; t 1.05; k Return; sleep 0.5
  t 1201; k Return Return; sleep 0.8; k Return; t 2; k Return; sleep 0.8; k Return; sleep 0.5
  shot retail-lines
  k Escape; sleep 0.5; k Return Return Return Return Return; t 50; k Return; sleep 1.5
  shot retail-print-question; k alt+y; sleep 2
}

stock() {
  k shift+F2; sleep 2; expect_window "药品库存"
  k alt+l; sleep 1; k alt+y; sleep 2; shot stock-list
}

check() {
  local ok=1
  want() { if ! pdftotext -layout "$1" - | grep -q "$2"; then echo "FAIL: $1 lacks '$2'" >&2; ok=0; fi; }
  want "$shots/stock-in.pdf" "本单合计： 537.42"
  want "$shots/stock-in.pdf" "伍佰叁拾柒元肆角贰分"
  want "$shots/wholesale.pdf" "本单合计： 208.96"
  want "$shots/retail.pdf" "本单合计：29.25"
  for f in stock-in wholesale retail; do pdftoppm -png -r 60 "$shots/$f.pdf" "$shots/$f"; done
  [ "$ok" = 1 ] && echo "Slips as expected. Look at $shots/*stock-list.png for the stock:" \
    "1101001 163 粒 78.10, 1201001 34 瓶 238.00, 1101002 5 盒 61.73."
}

steps="${3:-login operator rooms classes partners drugs stock_in wholesale retail stock check}"
for s in $steps; do echo "== $s"; "$s"; done
