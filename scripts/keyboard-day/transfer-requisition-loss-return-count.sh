#!/usr/bin/env bash
# The middle of a business day at the keyboard alone: two store rooms, a supplier, two drugs
# and one stock-in made quickly, then a transfer between the rooms, a requisition, a loss and
# its edit (a batch bought at 0.123 a 粒), a return to the supplier, a stock-taking that counts
# less than the book, an edit of the transfer and the void of the requisition. The stock is
# exported through the stock window after the documents and at the end and checked to the
# tablet and the cent.
#
# Usage: scripts/keyboard-day/transfer-requisition-loss-return-count.sh :92 /tmp/day-shots
# Needs Xvfb, openbox, xdotool, xmodmap, xclip and ImageMagick's import; runs build/bin/qzgsp. A developer's
# tool: CI does not run it.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BIN="${QZ_BIN:-$here/build/bin}"
. "$here/scripts/keyboard-day/lib.sh"
day_start "${1:?display, e.g. :92}" "${2:?folder for the screenshots}"

login
shot login

# --- the little master data and stock this part needs ---------------------------------------
k ctrl+k
add_room 01 主药库
add_room 02 门市部
shot rooms
k alt+F4; expect_window "$MAIN_TITLE"
k ctrl+d
add_supplier 101 华北制药
shot supplier
k alt+F4; expect_window "$MAIN_TITLE"
k ctrl+l
# 进价 0.123 a 粒: the batch price with three decimals the loss edit needs.
add_drug 阿莫西林胶囊 阿莫西林 胶囊剂 0.25g*24 华北制药厂 盒 粒 24 0.123 0.2 0.25 0.3
add_drug 维生素C片 维C 片剂 0.1g 东北制药厂 瓶 片 100 0.05 0.08 0.07 0.1
shot drugs
k alt+F4; expect_window "$MAIN_TITLE"

# Stock-in into room 01: 20 盒 of B001 (= 480 粒 at 0.123) and 10 瓶 of V001 (= 1000 片 at 0.05).
open_document F3 药品入库
ak n 1.5; ak o 1.2
ty 01; k Tab; ty 101; k Return; sleep 1.2
ty 0000001; k Return; sleep 0.5; k Return; k Return; k Return; k Return; k Return
ty 20; k Return; ty B001; k Return; ty 2028-06; k Return; k Return; k Return; sleep 0.8
ty 0000002; k Return; sleep 0.5; k Return; k Return; k Return; k Return; k Return
ty 10; k Return; k ctrl+a; ty V001; k Return; ty 2029-06; k Return; k Return; k Return; sleep 0.8
shot stockin-lines
k Escape; sleep 0.5
confirm 5
shot stockin-saved

# --- transfer 01 → 02: 5 盒 of B001 and 150 片 of V001 -----------------------------------------
open_document F6 库存调拨
ak n 1.5; ak o 1.2
ty 01; k Tab
ty 02          # the target box: what is typed replaces, it is not appended to a proposal
shot transfer-rooms
k Return; sleep 1.2
pick_line 0000001 0 5
pick_line 0000002 1 150
shot transfer-lines
k Escape; sleep 0.5
confirm 3; name 张三; ak o 1.5
shot transfer-saved

# --- requisition from 01: 2 盒 of B001 -------------------------------------------------------
open_document F4 药品请领
ak n 1.5; ak o 1.2
ty 01; k Return; sleep 1.2
pick_line 0000001 0 2
k Escape; sleep 0.5
confirm 3; name 李四; ak o 1.5
shot requisition-saved

# --- loss in 01: 10 粒 of B001 at 0.123, then edited to 12 粒 --------------------------------
open_document F5 药品损耗
ak n 1.5; ak o 1.2
ty 01; k Return; sleep 1.2
pick_line 0000001 1 10
k Escape; sleep 0.5
confirm 3; name 王五; ak o 1.5
shot loss-saved
ak e 1.2
# From 确定: room, three sign-offs, the date (one stop: Tab leaves it), the number, the grid.
for i in $(seq 7); do k Tab; done
k Right; k Right          # the name, then the quantity
ty 12
shot loss-edit
ak o 1.5
shot loss-edited

# --- return of 100 片 of V001 to the supplier ------------------------------------------------
open_document F7 库存退货
ak n 1.5; ak o 1.2
ty 01; k Tab; k Down; k Tab   # the type box: chosen with Down, left with Tab
ty 101; k Tab
ak o 1.2
pick_line 0000002 1 100
k Escape; sleep 0.5
confirm 3; name 赵六; ak o 1.5
shot return-saved

# --- stock-taking in 02: B001 counted 118 粒 where the book says 120 -------------------------
open_document F8 库存盘点
ak n 1.5; ak o 1.2
ty 02; k Return; sleep 1.2
ty 0000001; k Return; sleep 0.4; k Return; sleep 1; k Return; ty 118; k Return; sleep 1
k Return; k Return; k Return; sleep 0.8
shot count-line
k Escape; sleep 0.5
confirm 3; name 钱七; ak o 1.5
shot count-saved

export_stock "$DAYDIR/after-documents.txt"
shot stock-after-documents
# 01 B001: 480 − 120 − 48 − 12 = 300 粒; V001: 1000 − 150 − 100 = 750 片.
# 02 B001: 120 counted 118; V001: 150 片.
expect_stock "$DAYDIR/after-documents.txt" 01 0000001 B001 300 36.90
expect_stock "$DAYDIR/after-documents.txt" 01 0000002 V001 750 37.50
expect_stock "$DAYDIR/after-documents.txt" 02 0000001 B001 118 14.51
expect_stock "$DAYDIR/after-documents.txt" 02 0000002 V001 150 7.50

# --- the transfer's second line edited to 120 片, the requisition voided ---------------------
open_document F6 库存调拨
ak e 1.2
shot transfer-edit-start
# From 确定: both rooms, three sign-offs, the date (one stop: Tab leaves it), the number, the
# grid, which stands on the last line written.
for i in $(seq 8); do k Tab; done
k Right; k Right          # the name, then the quantity
ty 120
shot transfer-edit
ak o 1.5
shot transfer-edited
open_document F4 药品请领
ak i 1.2; ak y 1.5
shot requisition-voided

export_stock "$DAYDIR/end.txt"
shot stock-end
# The edit takes back the stored 150 片 and moves 120 (01: 750 + 30 = 780; 02: 120); the void
# puts the requisition's 48 粒 back into 01: 348.
expect_stock "$DAYDIR/end.txt" 01 0000001 B001 348 42.80
expect_stock "$DAYDIR/end.txt" 01 0000002 V001 780 39.00
expect_stock "$DAYDIR/end.txt" 02 0000001 B001 118 14.51
expect_stock "$DAYDIR/end.txt" 02 0000002 V001 120 6.00

echo "$fails wrong"
exit $((fails > 0))
