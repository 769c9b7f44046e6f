#!/usr/bin/env bash
# The product's road from the installation medium to an empty machine again,
# in steps that ctest runs in order (tests/product/CMakeLists.txt):
#   start      a print server of our own with the CUPS PDF printer, a new Wine
#              prefix whose default printer it is, the setup containers
#   run CASE   one case of the road program (road_tests.exe) in that prefix
#   printouts  the PDFs of both reports: their text, and page 1 as a picture
#   restart    the next start of Windows: the Wine session ends and starts anew
#   stop       the Wine session and the print server end
# Environment (set by ctest): QV_ROAD_DIR (work folder), QV_ROAD_EXE,
# QV_NATIVE_DIR and QV_SCREENSHOTS.  The road's windows go to an X display of
# its own (started by "start", ended by "stop"), so that no window of another
# test lies over the installed program in its pictures.
set -euo pipefail

road=${QV_ROAD_DIR:?}
prefix=$road/wineprefix
# The print server's folders.  Its filters run as the print server's own user,
# who must reach the spool and the printer description: below a checkout in a
# private folder (one made by mktemp, say) they could not, so the folders lie
# in a folder of their own under /tmp, made by "start", named in $road/cups.dir
# and removed by "stop".
cups=$(cat "$road/cups.dir" 2>/dev/null || true)
printer=QuorvantisPDF
# cups-pdf writes the PDF of a job whose owner is no user of this machine into
# its spool folder for anonymous jobs; each file name ends in the job's number.
job_user=quorvantis-road
anon_dir=/var/spool/cups-pdf/ANONYMOUS

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
# No desktop entries or file types of the host are touched by the shortcuts
# and associations that setup makes; no Mono or Gecko is offered.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine links the user's folders (Documents, Desktop, ...) into the home folder:
# here one of the road's own, so nothing reaches the real one.
export HOME=$road/home
export CUPS_SERVER=$cups/cups.sock CUPS_USER=$job_user
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)
[ ! -r "$road/display" ] || export DISPLAY=$(cat "$road/display")

stop_xvfb() {
  local pid
  pid=$(cat "$road/xvfb.pid" 2>/dev/null) || return 0
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q '^Xvfb '; then
    kill "$pid"
  fi
  rm -f "$road/xvfb.pid" "$road/display"
}

# A free display number above those the test command uses for its own.
start_xvfb() {
  local n
  for n in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
    echo $! >"$road/xvfb.pid"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] || continue
    echo ":$n" >"$road/display"
    export DISPLAY=":$n"
    return 0
  done
  echo "road.sh: no free X display" >&2
  return 1
}

stop_cupsd() {
  [ -n "$cups" ] && [ -f "$cups/pid" ] || return 0
  local pid
  pid=$(cat "$cups/pid")
  # Only the print server this script started: its process id and its command line.
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "cupsd .*$cups/"; then
    kill "$pid"
    for _ in $(seq 1 100); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
  fi
  rm -f "$cups/pid"
}

# The print server's folders, made anew.
new_cups_dir() {
  [ -z "$cups" ] || rm -rf "$cups"
  cups=$(mktemp -d /tmp/quorvantis-road-cups.XXXXXX)
  chmod 755 "$cups"
  echo "$cups" >"$road/cups.dir"
  export CUPS_SERVER=$cups/cups.sock
}

remove_cups_dir() {
  [ -z "$cups" ] || rm -rf "$cups"
  rm -f "$road/cups.dir"
}

start_cupsd() {
  new_cups_dir
  mkdir -p "$cups"/{etc/ppd,spool,cache,state,log}
  # Filters run as the print server's own user and need a temporary folder it can write.
  mkdir -p -m 1777 "$cups/tmp"
  cat >"$cups/etc/cups-files.conf" <<EOF
ServerRoot $cups/etc
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
Printcap $cups/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice No
EOF
  cat >"$cups/etc/cupsd.conf" <<EOF
Listen $cups/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  setsid /usr/sbin/cupsd -f -c "$cups/etc/cupsd.conf" -s "$cups/etc/cups-files.conf" \
    >"$cups/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$cups/pid"
  for _ in $(seq 1 100); do [ -S "$cups/cups.sock" ] && break; sleep 0.1; done
  [ -S "$cups/cups.sock" ] || { cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null; return 1; }
  lpadmin -p "$printer" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
  lpadmin -d "$printer"
  lpstat -p "$printer"
}

case "${1:?step}" in
start)
  # What an earlier run left: its Wine session, its print server, its folders.
  [ ! -d "$prefix" ] || "$wineserver" -k 2>/dev/null || true
  stop_cupsd
  stop_xvfb
  start_xvfb
  rm -rf "$prefix" "$road/home" "$road/user" "$road/printouts" "$road/before.snapshot"
  mkdir -p "$road/home" "$road/user" "$road/printouts"
  start_cupsd
  # The prefix sees the printer when it is made, so the printer list is part
  # of the state before setup and no change made by printing.
  wine wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  # The user's folders become folders of the prefix itself, so that whatever
  # the product writes there is part of the prefix compared before and after.
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link"; mkdir "$link"; fi
  done
  # The PDF printer as Wine's default printer (printer, driver, port).
  wine reg add 'HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows' /v Device \
    /d "$printer,winspool,CUPS:$printer" /f >/dev/null 2>&1
  "$wineserver" -w
  # Two setup containers for the configurator to upload.
  "$QV_NATIVE_DIR/mkqds/mkqds" --generate 3000 --name hall "$road/user/Hall.qds" >/dev/null
  "$QV_NATIVE_DIR/mkqds/mkqds" --generate 5000 --name studio "$road/user/Studio.qds" >/dev/null
  ;;
run)
  # Through a file, for the reason build/wine-run.sh gives (Wine's services
  # keep the standard handles of the session's first program open).
  out=$(mktemp "${TMPDIR:-/tmp}/road-run.XXXXXX")
  rc=0
  wine "$QV_ROAD_EXE" --gtest_color=no "--gtest_filter=Road.${2:?case}" </dev/null >"$out" 2>&1 || rc=$?
  cat "$out"
  rm -f "$out"
  exit $rc
  ;;
printouts)
  # Both jobs completed at the print server, each PDF taken from cups-pdf's
  # spool into the road's folder.
  for _ in $(seq 1 300); do
    [ "$(lpstat -W not-completed -o "$printer" | wc -l)" -eq 0 ] && break
    sleep 0.2
  done
  jobs=$(lpstat -W completed -o "$printer" | awk '{ n = $1; sub(/.*-/, "", n); print n }' | sort -n)
  echo "completed jobs: $(echo $jobs)"
  [ "$(echo "$jobs" | wc -w)" -eq 2 ] || { echo "FAIL: two print jobs expected"; tail -30 "$cups/log/error_log"; exit 1; }
  n=0
  for job in $jobs; do
    n=$((n + 1))
    name=$([ $n -eq 1 ] && echo draft || echo amp)
    pdf=
    for _ in $(seq 1 100); do
      pdf=$(find "$anon_dir" -maxdepth 1 -name "*-job_$job.pdf" -newer "$cups/pid" 2>/dev/null | head -1)
      [ -n "$pdf" ] && break
      sleep 0.2
    done
    [ -n "$pdf" ] || { echo "FAIL: no PDF of job $job in $anon_dir"; exit 1; }
    mv "$pdf" "$road/printouts/$name.pdf"
  done
  status=0
  check() {  # file, description, extended regular expression
    if grep -Eq -- "$3" "$road/printouts/$1.txt"; then echo "ok: $1: $2"; else echo "FAIL: $1: $2 ($3)"; status=1; fi
  }
  for name in draft amp; do
    pdftotext -layout "$road/printouts/$name.pdf" "$road/printouts/$name.txt"
    mkdir -p "$QV_SCREENSHOTS"
    pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$road/printouts/$name.pdf" "$QV_SCREENSHOTS/road_print_$name"
    # One table row per channel: both delays in metres and milliseconds.
    rows=$(grep -Ec '^ *[1-4] +[0-9]+[.,][0-9]{2} \[m\] +[0-9]+[.,][0-9] \[ms\] +[0-9]+[.,][0-9]{2} \[m\] +[0-9]+[.,][0-9] \[ms\]' \
      "$road/printouts/$name.txt" || true)
    if [ "$rows" -eq 4 ]; then echo "ok: $name: four channel rows"; else echo "FAIL: $name: $rows channel rows"; status=1; fi
    check "$name" "the first setup" 'Hall'
    check "$name" "the second setup" 'Studio'
  done
  check draft "page header with the file name and page count" 'Draft .*road\.qcf \(1/1\)'
  check draft "heading" 'Amplifier configuration Draft'
  check draft "delays of 1 m and 3.43 m at 19 degrees" '^ *1 +1[.,]00 \[m\] +2[.,]9 \[ms\]'
  check draft "the second channel's output delay" '^ *2 +0[.,]00 \[m\] +0[.,]0 \[ms\] +3[.,]43 \[m\] +10[.,]0 \[ms\]'
  check amp "page header with the amplifier's name and page count" 'Amplifier Road Amp \(1/1\)'
  check amp "heading" 'Current Amplifier configuration'
  [ $status -eq 0 ] || { cat "$road/printouts/draft.txt" "$road/printouts/amp.txt"; }
  exit $status
  ;;
restart)
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  wine wineboot -r >/dev/null 2>&1
  "$wineserver" -w
  ;;
stop)
  [ ! -d "$prefix" ] || "$wineserver" -k 2>/dev/null || true
  stop_cupsd
  remove_cups_dir
  stop_xvfb
  ;;
*)
  echo "road.sh: unknown step $1" >&2
  exit 2
  ;;
esac
