#!/usr/bin/env bash
# The last part of the business day, lived in the real program from the keyboard: a little data
# (two rooms, a supplier, a customer, three drugs, a stock-in, a sale), then the stock window
# (locate by code and by a name fragment, hide zero stock, step through the rows, print its list
# to a PDF file), the statistics (a stock report of one room, 入库统计单 with a supplier typed
# in its code—name box, 销售统计单; preview and print to PDF), a slip reprinted from the
# document list, a list exported to a file, a document written to an exchange file, backup,
# the lock, change of operator, exit with the exit backup and a restore at the next login.
#
# Usage: scripts/keyboard-day/reports-backup-and-restore.sh DISPLAY_NUMBER SHOTS_FOLDER
#   e.g. scripts/keyboard-day/reports-backup-and-restore.sh 93 /tmp/day3-shots
# Needs Xvfb, openbox, xdotool, ImageMagick's import, poppler-utils and python3-dbfread; a
# developer's tool, not a test: CI does not run it. Steps a clerk cannot do from the keyboard
# (there are three, marked MOUSE) use a click and are named in the summary at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The typing of Chinese, the read-back of names and the wait for a window (type_text, name,
# expect_window); the rest of the helpers are this script's own.
. "$here/scripts/keyboard-day/lib.sh"
[ $# -eq 2 ] || { echo "usage: $0 DISPLAY_NUMBER SHOTS_FOLDER" >&2; exit 2; }
export DISPLAY=":$1"
SHOTS="$2"
mkdir -p "$SHOTS"
work="$(mktemp -d)"
export XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$XDG_DATA_HOME/qzgsp" "$HOME" "$work/out" "$work/bak" "$work/xchg"
bin="$here/build/bin"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x800x24 >/dev/null 2>&1 & pids+=($!)
sleep 1
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1
"$bin/qzgsp-newdata" "$XDG_DATA_HOME/qzgsp/qzData.dat"

n=0
k() { for a in "$@"; do xdotool key --delay 80 "$a"; sleep "${KEY_PAUSE:-0.3}"; done; }
t() { type_text "$1"; sleep 0.3; }
# A value and Enter; a name (Chinese in it) read back as typed.
e() {
  if [ -n "$(printf '%s' "$1" | LC_ALL=C tr -d '\000-\177')" ]; then name "$1"; elif [ -n "$1" ]; then t "$1"; fi
  k Return
}
shot() { sleep "${2:-0.6}"; n=$((n + 1)); import -window root "$SHOTS/$(printf %02d $n)-$1.png"; }
focused() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }
# Whether the window with the keyboard comes to match the pattern $1 within 10 seconds.
focused_is() { local i; for i in $(seq 50); do [[ "$(focused)" == $1 ]] && return 0; sleep 0.2; done; return 1; }
mouse=()
click() { mouse+=("$1"); xdotool mousemove "$2" "$3" click "${4:-1}"; sleep 0.5; }
check() { if eval "$2"; then echo "ok    $1"; else echo "FAIL  $1"; failed=1; fi; }
failed=0

start_program() {
  "$bin/qzgsp" >>"$work/qzgsp.log" 2>&1 & pids+=($!)
  sleep 3
}
login() { expect_window 登陆; k Down Tab; t 888; k Return; sleep 1.5; }
# Presses Enter on the alerts (windows without a title) that hold the keyboard, until the window
# whose title has $1 has it.
answer_alerts_until() {
  local i
  for i in $(seq 30); do
    [[ "$(active)" == *"$1"* ]] && return 0
    [ -z "$(active)" ] && k Return
    sleep 0.3
  done
  expect_window "$1"
}

# --- the little data -----------------------------------------------------------------------
start_program
login
shot first-login
answer_alerts_until 系统设置选项 # the toast "您还未设置缺省的系统参数": 确定, and the options open
k Return; sleep 0.8 # the options: 确定, and the toast "须在下次启动才有效"
answer_alerts_until "$MAIN_TITLE"
wait_gone 系统设置选项
k ctrl+k; sleep 1   # 库房货位
check "after the first start's options the keyboard reaches the main menu" 'focused_is "药房仓库资料"'
for room in "01 主药库" "02 门市部"; do
  k alt+n; t "${room% *}"; k Tab; name "${room#* }"; sleep 0.5
  k alt+o alt+o alt+o   # 确定 walks to each empty box before it saves
done
shot rooms
k alt+F4
expect_window "$MAIN_TITLE"
k ctrl+d; expect_window 供货商资料   # 供货单位
k alt+n; t 105; k Tab; name 华北制药; sleep 0.5; for _ in 1 2 3 4 5 6; do k alt+o; done
shot supplier
k alt+F4
expect_window "$MAIN_TITLE"
k ctrl+h; expect_window 客户资料
k alt+n; t 201; k Tab; name 人民医院; sleep 0.5; for _ in 1 2 3 4 5 6 7; do k alt+o; done
shot customer
k alt+F4
expect_window "$MAIN_TITLE"
k ctrl+l; expect_window 药品名录   # the Enter walk over every box
add_drug() { k alt+n; sleep 0.5; k Return; for v in "$@"; do e "$v"; done; sleep 0.8; }
add_drug 阿莫西林胶囊 阿莫西林 胶囊 "" 0.25g H13020001 24粒/盒 华北制药 石家庄 盒 粒 24 10 10 12 100 5
add_drug 布洛芬片 布洛芬 片剂 "" 0.1g H13020002 20片/盒 华北制药 石家庄 盒 片 20 10 8 10 100 5
add_drug 维生素C片 维生素C 片剂 "" 0.1g H13020003 100片/瓶 华北制药 天津 盒 片 100 10 3.5 5 100 5
shot catalogue
k alt+F4

expect_window "$MAIN_TITLE"
k F3; expect_window "[药品入库]"
k alt+n; sleep 0.5; k alt+o   # 确定 with the boxes empty: the focus goes to the room
t 01; k Tab; t 105; k Tab; k shift+Tab; k Return   # the supplier, then Enter into the lines
pick_in() { # code quantity batch year month
  k ctrl+a; t "$1"; k Return; sleep 0.5
  k Return Return Return Return Return; t "$2"; k Return; t "$3"; k Return; t "$4"; t "$5"
  k Return Return Return; sleep 0.6
}
t 0000001; k Return; sleep 0.6; k Return Return Return Return Return; t 120; k Return; t B001; k Return
t 2028; t 06; k Return Return Return; sleep 0.6
pick_in 0000002 200 B002 2027 09
pick_in 0000003 50 B003 2027 03
shot stock-in-lines
k Escape; sleep 0.3
for _ in 1 2 3 4; do k alt+o; sleep 0.6; done # 确定 walks to the three sign-off boxes, then saves
shot stock-in-saved
k Escape

k alt; k Right Right Right Down Return; expect_window "[药品销售]"   # 销售 → 药品批销
k alt+n; sleep 0.5; k alt+o   # 确定 with the boxes empty: the focus goes to the room
t 01; k Tab; t 201; sleep 1; k Tab; sleep 0.5   # the room, the customer (its box's completion first)
click "the sales grid: no Tab stop or Enter reaches it" 70 139   # MOUSE
t +; sleep 0.8; t 0000001; k Return; sleep 0.5; k Return Return; sleep 0.8   # the batch chooser
t 30; k Return; sleep 0.5; k Return; sleep 0.8   # the quantity, the chooser's 确定
k Return; sleep 0.8   # the price as preset: the line goes in
k Escape; sleep 0.3
k alt+o; sleep 0.5; k Escape; sleep 0.3
for _ in 1 2 3 4; do k alt+o; sleep 0.6; done   # the three sign-off boxes, then 保存 and its question
shot sale-saved
k n; sleep 0.5
# Should the sale not have been saved, 取消 leaves nothing half-entered in the way of what follows.
k Escape; k alt+c; sleep 0.5

# --- 1. the stock window ----------------------------------------------------------------------
k shift+F2; expect_window 药品库存
k alt+s; sleep 0.5; t 0000001; k Return; sleep 0.5
shot stock-by-code
k alt+s; sleep 0.5; t 布洛; k Return; sleep 0.5
shot stock-by-name
k alt+a; sleep 0.6; k n; sleep 0.8   # 全部 without the zero-stock rows
k shift+Tab                           # from 修改 back to the record navigator
k Home; shot stock-first 0.3
k Down; shot stock-second 0.3
k End; shot stock-last 0.3
k alt+l; sleep 0.6; k y; sleep 1.2   # 列表: the stock value list in the list viewer
shot stock-list
k alt+v; sleep 1.5                    # 预览, then 打印 to a PDF file from the preview
k alt+p; sleep 1; k alt+f ctrl+a; t "$work/out/stocklist.pdf"; k Return; sleep 1.5
k alt+c; sleep 0.5
check "the stock list printed to a PDF" '[ -s "$work/out/stocklist.pdf" ]'
k ctrl+w; sleep 0.8                   # the list closed: the stock window in front has the keyboard
check "after the list the stock window has the keyboard" 'focused_is "药品库存*"'
k alt+F4; sleep 0.8                   # and closed: nothing of it stands over the main window
check "after the stock window the main window has the keyboard" 'focused_is "瑞远医药*"'

# --- 2. statistics ----------------------------------------------------------------------------
k ctrl+F1; expect_window 库存报表   # 药品库存表 of room 01
k Down; sleep 0.3; k alt+r; sleep 1.5
shot stock-report-preview
k alt+p; sleep 1; k alt+f ctrl+a; t "$work/out/stockreport.pdf"; k Return; sleep 1.5
k alt+c; sleep 0.5; k alt+F4; sleep 0.4
check "the stock report printed to a PDF" '[ -s "$work/out/stockreport.pdf" ]'

expect_window "$MAIN_TITLE"
k ctrl+t; expect_window 入库统计单   # 入库统计单: 105 typed, Tab leaves the box
t 105; k Tab; k shift+Tab shift+Tab shift+Tab space; sleep 1
shot stock-in-statistics
k shift+Tab shift+Tab space; sleep 1.5
k alt+s; sleep 1; k alt+f ctrl+a; t "$work/out/instats.pdf"; k Return; sleep 0.8   # 设置: to a file
k alt+p; sleep 1.5; k alt+c; sleep 0.8
check "after the slip preview the statistics window has the keyboard" 'focused_is "入库统计单"'
check "入库统计单 printed to a PDF" '[ -s "$work/out/instats.pdf" ]'
k alt+F4; sleep 0.4

expect_window "$MAIN_TITLE"
k shift+F9; expect_window 销售统计单
t 201; k Tab shift+Tab shift+Tab shift+Tab space; sleep 1
k shift+Tab shift+Tab space; sleep 1.5
mv "$work/out/instats.pdf" "$work/out/instats-kept.pdf"
k alt+p; sleep 1.5; k alt+c; sleep 0.8
mv "$work/out/instats.pdf" "$work/out/salesstats.pdf" && mv "$work/out/instats-kept.pdf" "$work/out/instats.pdf"
check "销售统计单 printed to the PDF chosen in 设置" '[ -s "$work/out/salesstats.pdf" ]'
k alt+F4; sleep 0.4

# --- 3. a slip from the document list, an export, an exchange file ----------------------------
k F3; sleep 1.2; k alt+v; sleep 1.2   # 列表 (the first of 列表 &V and 预览 &V)
k Return; sleep 1.2                   # Enter opens the picked document
shot document-from-list
k alt+p; sleep 2                      # the slip, to the file chosen in 设置
mv "$work/out/instats.pdf" "$work/out/slip.pdf" 2>/dev/null || true
check "the stock-in slip reprinted to a PDF" '[ -s "$work/out/slip.pdf" ]'
k alt+v; sleep 1.2; k alt+o; sleep 1  # 列表, 导出
k Down Down Down Down Down Down Down Down; k alt+o; sleep 1
k ctrl+a; t "$work/out/inlist"; k Return; sleep 2.5
shot export
k Escape; sleep 0.4
check "the export got its extension" '[ -s "$work/out/inlist.dbf" ]'
check "the export reads back" '/usr/bin/python3 -c "from dbfread import DBF; import sys; rows=list(DBF(sys.argv[1], encoding=\"gbk\")); sys.exit(0 if rows and rows[0][\"单号\"].startswith(\"RK\") else 1)" "$work/out/inlist.dbf"'
k F3; expect_window "[药品入库]"; sleep 0.8
click "the document's line menu: the grid is no Tab stop in browsing" 70 139 3   # MOUSE
k w; sleep 1; t "$work/xchg"; k Return; sleep 1.5
check "the document written to an exchange file" 'ls "$work"/xchg/*.dj >/dev/null 2>&1'

# --- 4. backup, lock, change of operator, exit, restore ---------------------------------------
expect_window "$MAIN_TITLE"
k alt; k Down Return; expect_window 数据备份   # 系统 → 数据备份: the folder tree by typing its names
dir_tree() { k Tab; local first=1; IFS=/ read -ra parts <<<"${1#/}"; for p in "${parts[@]}"; do
  [ $first -eq 1 ] || { k Right; sleep 0.3; k Down; }; t "$p"; first=0; done; }
dir_tree "$work/bak"
k alt+o; sleep 2
check "backup written" '[ -s "$work/bak/qzBackUp.dat" ]'
expect_window "$MAIN_TITLE"
k alt; k Down l; expect_window 系统已锁定   # 锁定系统: a wrong password, then the right one
t 123; k Return; sleep 1.5; shot lock-wrong-password
answer_alerts_until 系统已锁定
t 888; k Return; sleep 1
check "unlocked" 'focused_is "瑞远医药*"'
expect_window "$MAIN_TITLE"; wait_gone 系统已锁定
k alt; k Down e; sleep 1; k y; sleep 1; k y; sleep 3   # exit, 备份数据吗？ yes
shot exit-backup
k Return; sleep 2
check "the exit backup beside the data" '[ -s "$XDG_DATA_HOME/qzgsp/qzBackUp.dat" ]'

start_program                   # the login's "从备份数据中恢复数据"
k Tab Tab Tab space; k Tab Down Down; k shift+Tab shift+Tab shift+Tab shift+Tab
k Down Tab; t 888; k Return; sleep 1.2
dir_tree "$work/bak"
k alt+o; sleep 1
shot restore-question
check "restore asks before replacing, naming the backup" 'focused_is "确认文件替换"'
k y; sleep 2; k Return; sleep 2

start_program
login
k ctrl+g; sleep 1; k Down Tab; t 888; k Return; sleep 1   # 更换操作员
shot operator-changed
k ctrl+e; sleep 1; k y; sleep 1; k n; sleep 2

echo
echo "screenshots: $SHOTS   files: $work/out"
if [ ${#mouse[@]} -gt 0 ]; then
  echo "steps done with the mouse:"
  printf '  %s\n' "${mouse[@]}"
fi
exit $failed
