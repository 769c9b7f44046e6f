#!/bin/sh
# Makes the setup containers that the container tests read, with the native
# fixture tool (Info-ZIP's zip underneath), before the Windows tests start.
# Usage: make_fixtures.sh MKQDS OUTPUT-FOLDER DATA-FOLDER
set -eu
mkqds=$1 out=$2 data=$3
mkdir -p "$out"
parts="$data/hall.prog $data/hall.data"
mk() { name=$1; shift; "$mkqds" "$out/$name" "$@"; }

# Valid containers: each packing method, and ignored members that do not count.
mk stored.qds         --method stored $parts
mk deflated.qds       --method deflated $parts
mk mixed.qds          --method mixed $parts
mk ignored.qds        $parts --add readme.TXT --add setup.qdinfo --add Notes.Xml --add help.CHM
mk case-ok.qds        $parts --upper-name A.PROG --lower-name A.data
# Broken containers, one rule each.
mk bad-header.qds     $parts --bad-header
mk three-members.qds  $parts --three-members
mk unequal-stems.qds  $parts --unequal-stems
mk case-stems.qds     $parts --upper-name A.prog --lower-name a.data
mk folder-stem.qds    $parts --upper-name hall.prog --lower-name sub/hall.data
mk wrong-content.qds  $parts --add hall.bin
mk same-roles.qds     $parts --same-roles
mk truncated.qds      $parts --truncate
mk bad-crc.qds        $parts --method stored --bad-crc
# About 1 MB, for the benchmark.
mk large.qds          --generate 524288 --method stored

# A container folder with folder links, which the index does not follow: one
# leads back up into the tree it lies in (an endless walk if followed), one to
# a folder beside the tree.
links=$out/links
rm -rf "$links"
mkdir -p "$links/tree/inner" "$links/beside"
: > "$links/tree/inner/own.qds"
: > "$links/beside/beyond.qds"
ln -s .. "$links/tree/inner/up"
ln -s ../../beside "$links/tree/inner/across"
