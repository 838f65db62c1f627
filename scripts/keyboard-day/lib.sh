# Helpers shared by the keyboard-day drivers: start a display and a fresh program, press keys
# on whatever has the focus, type text (Chinese too) and read back what a box holds, wait for the
# window that should have the keyboard, take screenshots, read the stock back through the
# program's own export. Sourced, not run. Needs xdotool, xmodmap and xclip besides.

export LC_ALL=C.UTF-8

# --- typing --------------------------------------------------------------------------------
# xdotool types a character the keyboard map lacks by mapping a scratch key code to it, typing
# it and mapping the next: under load the program still reads the key by the map before and takes
# another character ("院" for 人民医院). So the characters of a text are mapped first, to key codes
# the map leaves spare, all of them at once (a text of more characters than spare codes in runs),
# and typed once the program has had the time to take the map; a character mapped stays mapped
# while no later text needs its code.
declare -A SYM_KEY=() # keysym ("U4EBA") -> the spare key code it is mapped to
declare -A KEY_SYM=() # spare key code -> the keysym it holds
SPARE_KEYS=()
spare_keys() {
    [ ${#SPARE_KEYS[@]} -gt 0 ] || mapfile -t SPARE_KEYS < <(xmodmap -pke | awk '$1 == "keycode" && NF == 3 {print $2}')
    [ ${#SPARE_KEYS[@]} -gt 0 ] || { echo "FAIL: the keyboard map has no spare key code" >&2; exit 1; }
}
# Maps the keysyms given (at most as many as there are spare codes) onto spare codes, keeping those
# already mapped, and waits for the program to take the new map.
map_syms() {
    local sym code changes=() wanted=" $* "
    for sym in "$@"; do
        [ -n "${SYM_KEY[$sym]:-}" ] && continue
        for code in "${SPARE_KEYS[@]}"; do
            local held=${KEY_SYM[$code]:-}
            [ -n "$held" ] && [[ "$wanted" == *" $held "* ]] && continue
            [ -n "$held" ] && unset "SYM_KEY[$held]"
            KEY_SYM[$code]=$sym
            SYM_KEY[$sym]=$code
            changes+=(-e "keycode $code = $sym")
            break
        done
    done
    [ ${#changes[@]} -eq 0 ] && return 0
    xmodmap "${changes[@]}"
    sleep 1
}
# Types $1 where the keyboard is.
type_text() {
    spare_keys
    local text=$1 run="" c sym i
    local -a syms=()
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if (($(printf '%d' "'$c") >= 128)); then
            sym=$(printf 'U%04X' "'$c")
            if [[ " ${syms[*]} " != *" $sym "* ]]; then
                if [ ${#syms[@]} -eq ${#SPARE_KEYS[@]} ]; then
                    map_syms "${syms[@]}"
                    xdotool type --delay 70 "$run"
                    run="" syms=()
                fi
                syms+=("$sym")
            fi
        fi
        run+=$c
    done
    [ ${#syms[@]} -gt 0 ] && map_syms "${syms[@]}"
    [ -n "$run" ] && xdotool type --delay 70 "$run"
    return 0
}
# What the box that has the keyboard holds, read through the clipboard (its text selected).
box_text() {
    printf '' | xclip -selection clipboard -i
    xdotool key --delay 80 ctrl+a ctrl+c
    sleep 0.3
    xclip -selection clipboard -o 2>/dev/null
}
# A name typed into the box that has the keyboard (what it held goes) and read back; typed again
# where the box does not hold it, so that only a fault of the program fails the run.
name() {
    local try got
    for try in 1 2 3; do
        xdotool key --delay 80 ctrl+a BackSpace
        type_text "$1"
        sleep 0.3
        got=$(box_text)
        [ "$got" = "$1" ] && return 0
        echo "typed '$1', the box holds '$got': typing it again" >&2
    done
    echo "FAIL: '$1' could not be typed" >&2
    exit 1
}
# Waits up to 10 seconds until no window whose title has $1 is shown, and a moment more: a key
# typed while the first options window of a new data file is still closing is lost (the
# program's own fault, known), so none is typed until it is gone.
wait_gone() {
    local i
    for i in $(seq 50); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || { sleep 1; return 0; }
        sleep 0.2
    done
    echo "FAIL: the window '$1' stays shown" >&2
    exit 1
}
# Waits up to 10 seconds for the active window's title to contain $1; the run fails otherwise.
expect_window() {
    local got i
    for i in $(seq 50); do
        got="$(xdotool getactivewindow getwindowname 2>/dev/null || true)"
        [[ "$got" == *"$1"* ]] && return 0
        sleep 0.2
    done
    echo "FAIL: expected the window '$1' to have the keyboard, the active one is '$got'" >&2
    exit 1
}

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
ty() { type_text "$1"; sleep 0.3; }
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

MAIN_TITLE=瑞远医药进销存及GSP达标软件
login() {
    expect_window 登陆
    k Down; k Tab; ty 888; k Return
    # The options window opens with the first login of a data file; the first-login alert then
    # holds the keyboard, modal over the main window, until its 确定.
    expect_window 系统设置选项; k Escape; sleep 1
    local i
    for i in 1 2 3 4 5; do [ -z "$(active)" ] && k Return; sleep 0.5; done
    wait_gone 系统设置选项
    expect_window "$MAIN_TITLE"
}

# A store room in the open room window (库房货位).
add_room() { expect_window 药房仓库资料; ak n 1.2; ty "$1"; k Tab; name "$2"; k Tab; k Tab; confirm 3; }
# A supplier in the open supplier window (供货单位).
add_supplier() { expect_window 供货商资料; ak n 1.2; ty "$1"; k Tab; name "$2"; confirm 6; }
# A drug in the open catalogue window (药品名录), walked with Tab: name, trade name, form,
# 规格, maker, whole unit, loose unit, ratio, then the four prices; 确定 until saved.
add_drug() { # name trade form strength maker unit loose ratio cost sale sale2 retail
    expect_window 药品名录
    ak n 1.2
    k Return; name "$1"; k Tab; name "$2"; k Tab; name "$3"; k Tab; k Tab; ty "$4"
    k Tab; k Tab; k Tab; name "$5"; k Tab; k Tab
    name "$6"; k Tab; name "$7"; k Tab; k ctrl+a; ty "$8"
    k Tab; k Tab; k Tab; k ctrl+a; ty "$9"; k Tab; k ctrl+a; ty "${10}"; k Tab; k ctrl+a; ty "${11}"
    k Tab; k ctrl+a; ty "${12}"
    confirm 15
}
# A document window of the main window (its caption in the main window's title), opened by key.
open_document() { k "$1"; expect_window "[$2]"; }

# One line in the shared picker of a stock-out or return window: the code, Enter to the list,
# Enter to the unit, Down `downs` times, Enter to the batch chooser, Enter, the quantity,
# Enter back to the picker, Enter over the two prices writes the line.
pick_line() { # code downs qty
    expect_window 回车确定,按ESC键退出本窗口
    ty "$1"; k Return; sleep 0.4; k Return
    local i; for ((i = 0; i < $2; i++)); do k Down; done
    k Return; sleep 1; k Return; ty "$3"; k Return; sleep 1; k Return; k Return; sleep 0.8
}

# The stock list (库存药品资料 → 列表 → 是) exported as text to $1.
export_stock() {
    k shift+F2; expect_window 药品库存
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
