# Helpers shared by the keyboard-day drivers: start a display and a fresh program, press keys
# on whatever has the focus, take screenshots, read the stock back through the program's own
# export. Sourced, not run.

# Starts Xvfb and openbox on display $1 and qzgsp on a new data file in a temporary data and
# settings folder; screenshots go to $2. Everything started is stopped on exit.
day_start() {
    DISPLAY=$1 SHOTS=$2
    export DISPLAY SHOTS
    mkdir -p "$SHOTS"
    DAYDIR=$(mktemp -d /tmp/keyboard-day.XXXXXX)
    export XDG_DATA_HOME=$DAYDIR/data XDG_CONFIG_HOME=$DAYDIR/config
    mkdir -p "$XDG_DATA_HOME/qzgsp" "$XDG_CONFIG_HOME"
    Xvfb "$DISPLAY" -screen 0 1280x800x24 >/dev/null 2>&1 &
    XVFB_PID=$!
    sleep 1.5
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    sleep 1
    "$BIN/qzgsp-newdata" "$XDG_DATA_HOME/qzgsp/qzData.dat"
    "$BIN/qzgsp" >"$DAYDIR/qzgsp.log" 2>&1 &
    APP_PID=$!
    trap day_stop EXIT
    sleep 5
}

day_stop() {
    kill "$APP_PID" 2>/dev/null || true
    sleep 1
    kill "$WM_PID" 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
    echo "data, settings and log kept in $DAYDIR"
}

# Alt+key as a person presses it: Alt held down, the key, Alt released.
ak() { xdotool keydown Alt_L key "$1" keyup Alt_L; sleep "${2:-0.8}"; }
k() { xdotool key "$@"; sleep 0.3; }
# Text, Chinese too. xdotool maps a spare keycode for each character it cannot type
# directly; the pause lets the program take the keymap back before the next key.
ty() { xdotool type --delay 70 "$1"; sleep 0.6; }
active() { xdotool getactivewindow getwindowname 2>/dev/null; }
shot_no=0
shot() {
    shot_no=$((shot_no + 1))
    local f
    f=$(printf '%s/shot-%02d-%s.png' "$SHOTS" "$shot_no" "$1")
    import -window root "$f"
    echo "shot $f  [$(active)]"
}
# 确定 (Alt+O) n times: the confirm walk stops at each empty required box before it saves.
confirm() { local i; for i in $(seq "${1:-6}"); do ak o 0.9; done; }

login() {
    k Down; k Tab; ty 888; k Return; sleep 4
    # The options window opens with the first login of a data file.
    [ "$(active)" = "系统设置选项" ] && { k Escape; sleep 1.5; }
    return 0
}

# A store room in the open room window (库房货位).
add_room() { ak n 1.2; ty "$1"; k Tab; ty "$2"; k Tab; k Tab; confirm 3; }
# A supplier in the open supplier window (供货单位).
add_supplier() { ak n 1.2; ty "$1"; k Tab; ty "$2"; confirm 6; }
# A drug in the open catalogue window (药品名录), walked with Tab: name, trade name, form,
# 规格, maker, whole unit, loose unit, ratio, then the four prices; 确定 until saved.
add_drug() { # name trade form strength maker unit loose ratio cost sale sale2 retail
    ak n 1.2
    k Return; ty "$1"; k Tab; ty "$2"; k Tab; ty "$3"; k Tab; k Tab; ty "$4"
    k Tab; k Tab; k Tab; ty "$5"; k Tab; k Tab
    k ctrl+a; ty "$6"; k Tab; k ctrl+a; ty "$7"; k Tab; k ctrl+a; ty "$8"
    k Tab; k Tab; k Tab; k ctrl+a; ty "$9"; k Tab; k ctrl+a; ty "${10}"; k Tab; k ctrl+a; ty "${11}"
    k Tab; k ctrl+a; ty "${12}"
    confirm 15
}

# One line in the shared picker of a stock-out or return window: the code, Enter to the list,
# Enter to the unit, Down `downs` times, Enter to the batch chooser, Enter, the quantity,
# Enter back to the picker, Enter over the two prices writes the line.
pick_line() { # code downs qty
    ty "$1"; k Return; sleep 0.4; k Return
    local i; for ((i = 0; i < $2; i++)); do k Down; done
    k Return; sleep 1; k Return; ty "$3"; k Return; sleep 1; k Return; k Return; sleep 0.8
}

# The stock list (库存药品资料 → 列表 → 是) exported as text to $1.
export_stock() {
    k shift+F2; sleep 2.5
    ak l 1.5; ak y 2.5
    ak o 1.5; k Up; ak o 1.5
    ty "$1"; k Return; sleep 1.5
    k Escape; sleep 0.5
}

# Checks one batch row of an exported stock list: room, code, batch, quantity, cost total.
fails=0
expect_stock() { # file room code batch qty cost
    local line
    # The export is written in GBK, as the other program's files are.
    line=$(iconv -f GBK -t UTF-8 "$1" | grep -F "\"$2\",\"$3\"," | grep -F "\"$4\"" || true)
    local got_qty got_cost
    got_qty=$(echo "$line" | awk -F'","' '{print $13}')
    got_cost=$(echo "$line" | awk -F'","' '{print $14}')
    if [ "$got_qty" = "$5" ] && [ "$got_cost" = "$6" ]; then
        echo "ok    room $2 drug $3 batch $4: $5, $6"
    else
        echo "WRONG room $2 drug $3 batch $4: want $5, $6; got '${got_qty}', '${got_cost}'"
        fails=$((fails + 1))
    fi
}
