#!/usr/bin/env bash
# Benchmark of installing and removing a whole product: 2,000 files in 50
# folders (500 MiB) installed by setup.exe (driven through its pages, to its
# closing message) and removed by sweepout.exe, side by side in each round with
# an NSIS 3 installer of the same payload (stored, silent) and its uninstaller,
# Wine's xcopy and native cp.  Every time is net of the program's own start:
# the same program on an empty payload is timed right after and subtracted.
# Prints each round, then the medians and the ratios to NSIS (aims: setup at
# most 0.9, sweepout at most 0.7 of NSIS).  Needs about 2.5 GB of free space.
# Usage: scripts/bench-setup.sh [build-folder] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
rounds=${2:-5}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/bench-prefix.sh" setup
"$build/wine-run.sh" cmd /c exit 0 >/dev/null
wineserver -p >/dev/null 2>&1 || true  # kept running between the rounds

bench="$build/bench-setup"
work_unix="$WINEPREFIX/drive_c/QvBench"
mkdir -p "$bench"
winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

# The payload, setup's scripts and the NSIS scripts, made once.
python3 - "$bench" "$(winpath "$bench")" <<'PY'
import os, sys
bench, wbench = sys.argv[1], sys.argv[2]
folders, files, size = 50, 2000, 262144
names = [(f"d{i % folders:02d}", f"f{i:04d}.bin") for i in range(files)]
disk = os.path.join(bench, "payload", "disk1")
os.makedirs(os.path.join(bench, "empty", "disk1"), exist_ok=True)
for d, f in names:
    p = os.path.join(disk, d, f)
    if not os.path.exists(p) or os.path.getsize(p) != size:
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as out:
            out.write(os.urandom(size))
def inf(kind):
    text = "[dialogdeu]\nappname=Bench\n[disks]\n1=" + wbench + "\\" + kind + "\\disk1,Diskette 1\n[app.copy.appstuff]\n"
    if kind == "payload":
        text += "".join(f"#d{i:02d},$(APPPATH)\\d{i:02d}\n" for i in range(folders))
        for i in range(folders):
            text += f"[d{i:02d}]\n" + "".join(f"1:{d}\\{f},,1\n" for d, f in names if d == f"d{i:02d}")
    return text
for kind in ("payload", "empty"):
    with open(os.path.join(bench, kind, "appsetup.inf"), "w", newline="\r\n") as out:
        out.write(inf(kind))
def nsi(kind):
    lines = ["Unicode true", "Target amd64-unicode", "SetCompress off", "SetDatablockOptimize off", "Name Bench",
             f"OutFile nsis-{kind}.exe", "InstallDir C:\\QvBench\\nsis", "RequestExecutionLevel user",
             "SilentInstall silent", "SilentUnInstall silent", "Section"]
    chosen = names if kind == "full" else []
    for i in range(folders):
        group = [n for n in chosen if n[0] == f"d{i:02d}"]
        if group:
            lines.append(f'SetOutPath "$INSTDIR\\d{i:02d}"')
            lines += [f'File "payload/disk1/{d}/{f}"' for d, f in group]
    lines += ['SetOutPath "$INSTDIR"', 'WriteUninstaller "$INSTDIR\\uninst.exe"', "SectionEnd", 'Section "Uninstall"']
    lines += [f'Delete "$INSTDIR\\{d}\\{f}"' for d, f in chosen]
    lines += [f'RMDir "$INSTDIR\\d{i:02d}"' for i in range(folders) if chosen]
    lines += ['Delete "$INSTDIR\\uninst.exe"', 'RMDir "$INSTDIR"', "SectionEnd"]
    with open(os.path.join(bench, f"nsis-{kind}.nsi"), "w") as out:
        out.write("\n".join(lines) + "\n")
for kind in ("full", "empty"):
    nsi(kind)
PY
for kind in full empty; do
  if [ ! -f "$bench/nsis-$kind.exe" ] || [ "$bench/nsis-$kind.nsi" -nt "$bench/nsis-$kind.exe" ]; then
    (cd "$bench" && makensis -V1 "nsis-$kind.nsi")
  fi
done

results="$bench/results.txt"
: > "$results"
now() { date +%s.%N; }
for round in $(seq 1 "$rounds"); do
  rm -rf "$work_unix"
  mkdir -p "$work_unix"
  # Native cp: the floor of this machine.
  t0=$(now); cp -r "$bench/payload/disk1" "$work_unix/cp-full"; t1=$(now)
  cp -r "$bench/empty/disk1" "$work_unix/cp-empty"; t2=$(now)
  echo "cp $(echo "($t1 - $t0) - ($t2 - $t1)" | bc -l)" | tee -a "$results"
  rm -rf "$work_unix/cp-full" "$work_unix/cp-empty"
  "$build/wine-run.sh" "$build/tests/setup-bench/setup_bench.exe" \
    "$(winpath "$build/installer/setup.exe")" "$(winpath "$build/uninstaller/sweepout.exe")" \
    "$(winpath "$bench")" 'C:\QvBench' | tr -d '\r' | grep -E '^(nsis-|setup|sweepout|xcopy)' | tee -a "$results"
  # Anything left behind would be a fault of the removal.
  left=$(find "$work_unix" -mindepth 1 -maxdepth 1 ! -name 'xcopy-*' | wc -l)
  [ "$left" -eq 0 ] || echo "round $round: left behind: $(ls "$work_unix")"
  echo "-- round $round done"
done
rm -rf "$work_unix"

python3 - "$results" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    name, _, value = line.strip().partition(" ")
    if name in ("nsis-install", "nsis-uninstall", "setup", "sweepout", "xcopy", "cp") and value != "failed":
        times.setdefault(name, []).append(float(value))
def med(n): return statistics.median(times[n]) if n in times else float("nan")
for n in ("nsis-install", "nsis-uninstall", "setup", "sweepout", "xcopy", "cp"):
    print(f"{n:15s} median {med(n):7.3f} s  over {len(times.get(n, []))} rounds")
# The ratio of each round (times measured side by side), then their median.
def ratio(a, b):
    pairs = list(zip(times.get(a, []), times.get(b, [])))
    return statistics.median(x / y for x, y in pairs) if pairs else float("nan")
print("ratios, median of the rounds:")
print(f"setup    / NSIS installer:   {ratio('setup', 'nsis-install'):.2f}  (aim: at most 0.9)")
print(f"sweepout / NSIS uninstaller: {ratio('sweepout', 'nsis-uninstall'):.2f}  (aim: at most 0.7)")
print(f"xcopy    / NSIS installer:   {ratio('xcopy', 'nsis-install'):.2f}")
print(f"cp       / NSIS installer:   {ratio('cp', 'nsis-install'):.2f}")
PY
