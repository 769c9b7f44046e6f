#!/usr/bin/env bash
# Benchmark of installing and removing a whole product, on two payloads of
# 2,000 files in 50 folders (500 MiB): "small", files of 256 KiB, and "mixed",
# shaped like a real product, where a dozen files of 16-70 MiB hold three
# quarters of the bytes.  setup.exe (driven through its pages, to its closing
# message) and sweepout.exe run side by side in each round with NSIS 3
# installers of the same payload (stored, silent) and their uninstallers,
# Wine's xcopy and native cp.  NSIS is timed twice: as it builds by default,
# when its installer first reads and checks all of its data ("nsis-install"),
# and with that check off, its copy work alone ("nsis-copy").  Every time is
# net of the program's own start: the same program on an empty payload is
# timed right after and subtracted.  What setup installed is checked file by
# file in every round.  The payloads take turns in going first.  Prints each
# round with the machine's 1-minute load, taken before and after each
# payload's run, and marks a round where it was above 2 as not quiet; then
# per payload the medians and the ratios (aims: setup at most 1.0 of NSIS's
# copy work, sweepout at most 0.7 of NSIS's uninstaller), over the quiet
# rounds and, apart, over all rounds.  Needs about 4 GB of free space.
# Usage: scripts/bench-setup.sh [build-folder] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build}")
rounds=${2:-5}

bash "$here/scripts/build.sh" "$build"
. "$here/scripts/bench-prefix.sh" setup
# setup.exe and sweepout.exe show windows: a virtual display when there is none.
. "$here/scripts/xvfb.sh"
"$build/wine-run.sh" cmd /c exit 0 >/dev/null
wineserver -p >/dev/null 2>&1 || true  # kept running between the rounds

bench="$build/bench-setup"
work_unix="$WINEPREFIX/drive_c/QvBench"
mkdir -p "$bench"
winpath() { echo "Z:$1" | sed 's|/|\\|g'; }

# The payloads, setup's scripts and the NSIS scripts, made once.
python3 - "$bench" "$(winpath "$bench")" <<'PY'
import os, random, sys
bench, wbench = sys.argv[1], sys.argv[2]
folders, files, total = 50, 2000, 500 * 1024 * 1024
names = [(f"d{i % folders:02d}", f"f{i:04d}.bin") for i in range(files)]
MiB = 1024 * 1024
# "mixed": twelve large files (one in each of the first twelve folders) hold
# 375 MiB, the other 1,988 files the rest, from a few hundred bytes up, with
# sizes drawn once from a fixed seed.
large = [70, 55, 42, 36, 30, 26, 23, 21, 19, 18, 17.5, 17.5]
rest = random.Random(2026)
weights = [rest.lognormvariate(0, 1.5) for _ in range(files - len(large))]
small_total = total - int(sum(large) * MiB)
small_sizes = [max(200, int(w * small_total / sum(weights))) for w in weights]
small_sizes[-1] += small_total - sum(small_sizes)
sizes = {"small": [total // files] * files, "mixed": [int(m * MiB) for m in large] + small_sizes}
for kind in ("small", "mixed"):
    disk = os.path.join(bench, kind, "disk1")
    for (d, f), size in zip(names, sizes[kind]):
        p = os.path.join(disk, d, f)
        if not os.path.exists(p) or os.path.getsize(p) != size:
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as out:
                out.write(os.urandom(size))
os.makedirs(os.path.join(bench, "empty", "disk1"), exist_ok=True)
def inf(kind):
    text = "[dialogdeu]\nappname=Bench\n[disks]\n1=" + wbench + "\\" + kind + "\\disk1,Diskette 1\n[app.copy.appstuff]\n"
    if kind != "empty":
        text += "".join(f"#d{i:02d},$(APPPATH)\\d{i:02d}\n" for i in range(folders))
        for i in range(folders):
            text += f"[d{i:02d}]\n" + "".join(f"1:{d}\\{f},,1\n" for d, f in names if d == f"d{i:02d}")
    return text
for kind in ("small", "mixed", "empty"):
    with open(os.path.join(bench, kind, "appsetup.inf"), "w", newline="\r\n") as out:
        out.write(inf(kind))
def nsi(kind, check):
    out_name = f"nsis-{kind}{'' if check else '-copy'}"
    lines = ["Unicode true", "Target amd64-unicode", "SetCompress off", "SetDatablockOptimize off", "Name Bench",
             f"OutFile {out_name}.exe", "InstallDir C:\\QvBench\\nsis", "RequestExecutionLevel user",
             "SilentInstall silent", "SilentUnInstall silent"]
    lines += [] if check else ["CRCCheck off"]
    lines += ["Section"]
    chosen = [] if kind == "empty" else names
    for i in range(folders):
        group = [n for n in chosen if n[0] == f"d{i:02d}"]
        if group:
            lines.append(f'SetOutPath "$INSTDIR\\d{i:02d}"')
            lines += [f'File "{kind}/disk1/{d}/{f}"' for d, f in group]
    lines += ['SetOutPath "$INSTDIR"', 'WriteUninstaller "$INSTDIR\\uninst.exe"', "SectionEnd", 'Section "Uninstall"']
    lines += [f'Delete "$INSTDIR\\{d}\\{f}"' for d, f in chosen]
    lines += [f'RMDir "$INSTDIR\\d{i:02d}"' for i in range(folders) if chosen]
    lines += ['Delete "$INSTDIR\\uninst.exe"', 'RMDir "$INSTDIR"', "SectionEnd"]
    with open(os.path.join(bench, out_name + ".nsi"), "w") as out:
        out.write("\n".join(lines) + "\n")
for kind in ("small", "mixed", "empty"):
    for check in (True, False):
        nsi(kind, check)
PY
for nsi in "$bench"/nsis-*.nsi; do
  exe=${nsi%.nsi}.exe
  # A payload made anew is newer than its installer too.
  if [ ! -f "$exe" ] || [ "$nsi" -nt "$exe" ] || [ -n "$(find "$bench" -path '*/disk1/*' -newer "$exe" -print -quit)" ]; then
    (cd "$bench" && makensis -V1 "$(basename "$nsi")")
  fi
done

results="$bench/results.txt"
: > "$results"
now() { date +%s.%N; }
# The 1-minute load, beside each payload's lines; the highest of a round
# decides whether it was quiet (at most 2: on 8 cores other work then takes
# at most a quarter of the machine, and Wine's server is not starved).
load_now() { cut -d' ' -f1 /proc/loadavg; }
quiet_limit=2
for round in $(seq 1 "$rounds"); do
  round_loads=""
  # The payloads take turns in going first, so neither always meets a
  # warmer or a colder machine.
  if [ $((round % 2)) -eq 1 ]; then payloads="small mixed"; else payloads="mixed small"; fi
  for payload in $payloads; do
    load_before=$(load_now)
    rm -rf "$work_unix"
    mkdir -p "$work_unix"
    # Native cp: the floor of this machine.
    t0=$(now); cp -r "$bench/$payload/disk1" "$work_unix/cp-full"; t1=$(now)
    cp -r "$bench/empty/disk1" "$work_unix/cp-empty"; t2=$(now)
    echo "$payload cp $(echo "($t1 - $t0) - ($t2 - $t1)" | bc -l)" | tee -a "$results"
    rm -rf "$work_unix/cp-full" "$work_unix/cp-empty"
    "$build/wine-run.sh" "$build/tests/setup-bench/setup_bench.exe" \
      "$(winpath "$build/installer/setup.exe")" "$(winpath "$build/uninstaller/sweepout.exe")" \
      "$(winpath "$bench")" 'C:\QvBench' "$payload" | tr -d '\r' | grep -E '^(nsis-|setup|sweepout|xcopy|check)' \
      | sed "s/^/$payload /" | tee -a "$results"
    # Anything left behind would be a fault of the removal.
    left=$(find "$work_unix" -mindepth 1 -maxdepth 1 ! -name 'xcopy-*' | wc -l)
    [ "$left" -eq 0 ] || echo "round $round, $payload: left behind: $(ls "$work_unix")" | tee -a "$results"
    load_after=$(load_now)
    echo "$payload load $load_before $load_after" | tee -a "$results"
    round_loads="$round_loads $load_before $load_after"
  done
  highest=$(printf '%s\n' $round_loads | sort -g | tail -1)
  if [ "$(echo "$highest > $quiet_limit" | bc -l)" -eq 1 ]; then
    verdict="load above $quiet_limit (up to $highest): not a quiet round, its figures are reported apart"
  else
    verdict="quiet (load at most $highest)"
  fi
  echo "-- round $round done, load: $(cut -d' ' -f1-3 /proc/loadavg), highest $highest: $verdict" | tee -a "$results"
done
rm -rf "$work_unix"

python3 - "$results" "$quiet_limit" <<'PY'
import statistics, sys
names = ("nsis-install", "nsis-copy", "nsis-uninstall", "nsis-copy-uninstall", "setup", "sweepout", "xcopy", "cp")
limit = float(sys.argv[2])
# Each round's times and its highest load; a round is quiet when that load
# was at most the limit.
rounds, faults, current = [], [], {}
for line in open(sys.argv[1]):
    words = line.split()
    if line.startswith("-- round"):
        highest = float(line.split("highest")[1].split(":")[0])
        rounds.append((current, highest))
        current = {}
    elif "left behind" in line or (len(words) > 1 and words[1] == "check" and words[2] == "failed:"):
        faults.append(line.strip())
    elif len(words) == 3 and words[1] in names and words[2] != "failed":
        current.setdefault((words[0], words[1]), []).append(float(words[2]))
def report(title, chosen):
    print(title)
    times = {}
    for r, _ in chosen:
        for key, values in r.items():
            times.setdefault(key, []).extend(values)
    # The ratio of each round (times measured side by side), then their
    # median and their range.
    def ratio(payload, a, b):
        pairs = [(r[(payload, a)][0], r[(payload, b)][0]) for r, _ in chosen if (payload, a) in r and (payload, b) in r]
        if not pairs:
            return "    n/a"
        r = [x / y for x, y in pairs]
        return f"{statistics.median(r):5.2f}  ({min(r):.2f}-{max(r):.2f})"
    for payload in ("small", "mixed"):
        print(f"payload {payload}:")
        for n in names:
            t = times.get((payload, n), [])
            median = f"{statistics.median(t):7.3f} s ({min(t):.3f}-{max(t):.3f})" if t else "    n/a  "
            print(f"  {n:20s} median {median}  over {len(t)} rounds")
        print("  ratios, median of the rounds (range):")
        print(f"  setup    / NSIS's copy work:   {ratio(payload, 'setup', 'nsis-copy')}  (aim: at most 1.0)")
        print(f"  setup    / NSIS installer:     {ratio(payload, 'setup', 'nsis-install')}")
        print(f"  sweepout / NSIS uninstaller:   {ratio(payload, 'sweepout', 'nsis-uninstall')}  (aim: at most 0.7)")
        print(f"  xcopy    / NSIS's copy work:   {ratio(payload, 'xcopy', 'nsis-copy')}")
        print(f"  cp       / NSIS's copy work:   {ratio(payload, 'cp', 'nsis-copy')}")
quiet = [r for r in rounds if r[1] <= limit]
loud = [r for r in rounds if r[1] > limit]
if quiet:
    report(f"== {len(quiet)} quiet rounds of {len(rounds)} (1-minute load at most {limit:g} throughout):", quiet)
if loud:
    print(f"WARNING: {len(loud)} of {len(rounds)} rounds ran at a load above {limit:g} "
          f"(up to {max(h for _, h in loud):.1f}); their figures are not the program's:")
    report(f"== all {len(rounds)} rounds, quiet or not:", rounds)
for fault in faults:
    print("FAULT:", fault)
sys.exit(1 if faults else 0)
PY
