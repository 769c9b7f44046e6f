#!/usr/bin/env bash
# Builds everything and starts the configurator under Wine, with the amplifier
# simulator on a pseudo-terminal mapped to COM5 when the simulator is built.
# With no X display, the program runs on a virtual one and a screenshot of
# its main window is saved to build/screenshot.png after a few seconds.
# Usage: scripts/run.sh [build-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# Absolute, because Wine refuses a relative WINEPREFIX.
build=$(realpath -m "${1:-$here/build}")

. "$here/scripts/build-folder.sh"
qv_check_build_folder "$here" "$build" || exit 1
bash "$here/scripts/build.sh" "$build"

export WINEPREFIX="$build/wineprefix-run"
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

qv_xvfb_pid=
sim_pid=
headless=0
[ -n "${DISPLAY:-}" ] || headless=1
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$qv_xvfb_pid" ] || kill "$qv_xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
. "$here/scripts/xvfb.sh"

[ -d "$WINEPREFIX" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }

ampsim="$build/native/ampsim/ampsim"
if [ -x "$ampsim" ]; then
  link="$build/ampsim.pty"
  rm -f "$link"
  "$ampsim" --link "$link" &
  sim_pid=$!
  for _ in $(seq 1 50); do [ -e "$link" ] && break; sleep 0.1; done
  pty=$(readlink -f "$link")
  # Wine maps COM5 to the simulator's pseudo-terminal and lists it under
  # HARDWARE\DEVICEMAP\SERIALCOMM after its session restarts.
  wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$pty" /f >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w || true
  echo "Amplifier simulator on $pty, reachable as COM5"
fi

exe="$build/configurator/QuorvantisVanto_1.exe"
if [ $headless -eq 1 ]; then
  wine "$exe" &
  app=$!
  # Wait until the splash has closed and the question after it is up: the
  # program's third window (main window, splash, question), at most 60 s.
  seen=""
  for _ in $(seq 1 300); do
    for id in $(xwininfo -display "$DISPLAY" -root -tree 2>/dev/null | awk '/"Quorvantis Konfigurator 1"/ {print $1}'); do
      case " $seen " in *" $id "*) ;; *) seen="$seen $id" ;; esac
    done
    [ "$(wc -w <<<"$seen")" -ge 3 ] && break
    sleep 0.2
  done
  sleep 1 # time to paint
  import -display "$DISPLAY" -window root "$build/screenshot.png"
  echo "No display: the configurator ran on a virtual one; screenshot saved to $build/screenshot.png"
  kill "$app" 2>/dev/null || true
else
  wine "$exe"
fi
