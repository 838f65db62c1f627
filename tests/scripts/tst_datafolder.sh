#!/usr/bin/env bash
# scripts/datafolder in a temporary home, one case a row: which data file the clerk logs in to,
# and what the script says. A data file an earlier run left in the build folder is the one kept,
# never traded for a new empty one.
set -uo pipefail
script="$1"
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# case <name> <bin file: none|old> <data file: none|own> <settings name the bin file: yes|no>
#      <expected data-folder content> <expected bin content> <expected words in the output>
case_() {
  local name="$1" binfile="$2" datafile="$3" named="$4" want_data="$5" want_bin="$6" want_said="$7"
  local root="$work/$name" bin data settings out
  bin="$root/build/bin"; data="$root/share/qzgsp"; settings="$root/settings.ini"
  mkdir -p "$bin"
  printf '#!/usr/bin/env bash\necho new > "$1"\n' > "$bin/qzgsp-newdata"
  chmod +x "$bin/qzgsp-newdata"
  [ "$binfile" = old ] && echo old > "$bin/qzData.dat" && echo oldbak > "$bin/qzBackUp.dat"
  if [ "$datafile" = own ]; then mkdir -p "$data"; echo own > "$data/qzData.dat"; fi
  if [ "$named" = yes ]; then printf '[x]\nDataPath=%s\n' "$bin/qzData.dat" > "$settings"; else : > "$settings"; fi
  out="$("$script" "$bin" "$data" "$settings" 2>&1)" || { echo "FAIL $name: exit $?: $out"; failures=$((failures+1)); return; }
  local got_data got_bin
  got_data="$(cat "$data/qzData.dat" 2>/dev/null || echo none)"
  got_bin="$(cat "$bin/qzData.dat" 2>/dev/null || echo none)"
  if [ "$got_data" != "$want_data" ] || [ "$got_bin" != "$want_bin" ] || ! grep -qF -- "$want_said" <<<"$out"; then
    echo "FAIL $name: data folder '$got_data' (want '$want_data'), bin '$got_bin' (want '$want_bin'), said: $out"
    failures=$((failures+1))
  else
    echo "PASS $name"
  fi
  if [ "$name" = moved ] && [ "$(cat "$data/qzBackUp.dat" 2>/dev/null)" != oldbak ]; then
    echo "FAIL $name: the backup did not move with the data file"; failures=$((failures+1))
  fi
}

case_ fresh       none none no  new  none "Made a new data file"
case_ moved       old  none no  old  none "Moved the data file of an earlier run"
case_ named       old  none yes none old  "Using the data file the settings name"
case_ own         none own  no  own  none ""
case_ both        old  own  no  own  old  "is a data file inside the build folder"

[ "$failures" -eq 0 ]
