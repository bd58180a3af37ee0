#!/usr/bin/env bash
# The scenarios, run by run.sh inside a Wine session (virtual display, lasting Wine server).
set -uo pipefail
out=build/e2e
game_exe=build/win64/tools/standin-game/standin-game.exe
probe_exe=build/win64/tests/e2e/probe/e2e-probe.exe
scenes=tests/e2e/scenes
passed=0
failed=0
game_pid=""

# Starts the stand-in game and waits until its window is up.
start_game() {  # log-name, game options...
  local log="$out/$1-game.log"
  shift
  : >"$log"
  wine "$game_exe" --log "$log" --quit-after-ms 300000 "$@" >/dev/null 2>&1 &
  game_pid=$!
  for _ in $(seq 1 300); do
    grep -q '^ready' "$log" && return 0
    sleep 0.1
  done
  echo "the stand-in game did not start" >>"$log"
  return 1
}

stop_game() {  # cursor over the game
  timeout 60 wine "$probe_exe" close --cursor "$1" >/dev/null 2>&1
  for _ in $(seq 1 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=""
}

screenshot() { import -window root "$out/$1.png" 2>/dev/null; }

verdict() {  # name, passed? (0 = yes), what
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1: $3 (see $out/$1.log)"
  fi
}

# Runs the probe; its output goes to the scenario's log and its last line decides.
probe() {  # name, probe arguments...
  local name=$1
  shift
  # Windows programs end their lines with CR LF.
  timeout 300 wine "$probe_exe" "$@" 2>&1 | tr -d '\r' >"$out/$name.log"
  local rc=${PIPESTATUS[0]}
  grep -v '^final-pixel' "$out/$name.log" | sed 's/^/    /'
  return $rc
}

# The colour of a screenshot pixel as "R G B".
shot_pixel() {  # file, x, y
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)] %[fx:int(255*p{'"$2"','"$3"'}.g)] %[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

scenario_copy() {  # name, width, class, scene
  local name=$1
  if start_game "$name" --width "$2" --class "$3" --at 100,50 --scene "$4"; then
    probe "$name" copy --scene "$4" --cursor 433,282 --origin 100,50 --width "$2" --out "$out/$name-capture.bmp"
    local rc=$?
    screenshot "$name"
    stop_game 433,282
    verdict "$name" $rc "the copy or the recognition differs"
  else
    verdict "$name" 1 "no game window"
  fi
}

scenario_draw() {
  local name=draw-every-frame
  if start_game "$name" --width 800 --at 100,50 --scene "$scenes/scene22_800.txt"; then
    probe "$name" draw --cursor 433,282 --frames 300
    local rc=$?
    screenshot "$name"
    # The last frame, as another process sees the screen.
    while read -r _ x y r g b; do
      local got
      got=$(shot_pixel "$out/$name.png" "$x" "$y")
      echo "    screenshot pixel $x,$y: $got (want $r $g $b)"
      [ "$got" = "$r $g $b" ] || rc=1
    done < <(grep '^final-pixel' "$out/$name.log")
    stop_game 433,282
    verdict "$name" $rc "a frame did not reach the screen"
  else
    verdict "$name" 1 "no game window"
  fi
}

scenario_gdi() {
  local name=gdi-objects-10000-frames
  if start_game "$name" --width 1024 --at 100,50 --scene "$scenes/scene22_1024.txt"; then
    probe "$name" gdi --cursor 433,282 --frames 10000
    local rc=$?
    # The count must see a leak: one pen left undeleted has to fail the same check.
    probe "$name-control" gdi --cursor 433,282 --frames 100 --leak
    local control=$?
    stop_game 433,282
    [ $control -eq 0 ] || rc=1
    verdict "$name" $rc "the GDI object count changed, or a leak went unseen"
  else
    verdict "$name" 1 "no game window"
  fi
}

scenario_hotkeys() {
  local name=aim-hot-keys
  if start_game "$name" --width 800 --at 100,50 --scene "$scenes/scene22_800.txt"; then
    probe "$name" hotkeys --cursor 433,282 --game-log "$out/$name-game.log"
    local rc=$?
    stop_game 433,282
    verdict "$name" $rc "a key reached the game while claimed, or not after release"
  else
    verdict "$name" 1 "no game window"
  fi
}

scenario_copy copy-800-afxwnd42s 800 AfxWnd42s "$scenes/scene22_800.txt"
scenario_copy copy-1024-thunderrt6formdc 1024 ThunderRT6FormDC "$scenes/scene22_1024.txt"
scenario_draw
scenario_gdi
scenario_hotkeys

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
