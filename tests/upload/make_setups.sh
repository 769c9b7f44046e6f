#!/bin/sh
# Makes the setup containers of the whole-session upload runs with the native
# fixture tool (Info-ZIP's zip underneath): show1.qds to show10.qds, each with
# two parts of about 12 kB of byte tokens whose values differ from setup to
# setup, so every slot has CRCs of its own.
# Usage: make_setups.sh MKQDS OUTPUT-FOLDER
set -eu
mkqds=$1 out=$2
mkdir -p "$out/parts"
# part FORMAT SEED FILE: 2400 tokens, sixteen to a line, lines ending in CR LF.
part() {
  awk -v fmt="$1" -v seed="$2" 'BEGIN {
    for (k = 0; k < 2400; k++) {
      printf fmt, (k * 7 + seed * 31) % 256
      printf ((k % 16 == 15) ? "\r\n" : ",")
    }
  }' > "$3"
}
i=1
while [ $i -le 10 ]; do
  part "0X%02X" $i "$out/parts/show$i.prog"
  part "0x%02x" $((i + 50)) "$out/parts/show$i.data"
  "$mkqds" "$out/show$i.qds" "$out/parts/show$i.prog" "$out/parts/show$i.data"
  i=$((i + 1))
done
