#!/bin/sh
# Makes the test archives with zip: make_fixtures.sh <out folder> <selfreg.dll> <plain.dll>
set -e
out=$1
rm -rf "$out/work" && mkdir -p "$out/work"
cd "$out/work"

# A folder with a subfolder: a deflated text of several blocks and a stored file.
mkdir -p docs/sub
i=0
while [ $i -lt 4000 ]; do echo "Zeile $i des Handbuchs"; i=$((i + 1)); done > docs/sub/readme.txt
printf 'stored bytes\n' > docs/raw.dat
rm -f ../tree.zip
zip -q -r -n .dat ../tree.zip docs

# Two modules, one asking for self-registration.
cp "$2" selfreg.dll
cp "$3" plain.dll
rm -f ../modules.zip
zip -q ../modules.zip selfreg.dll plain.dll

# A member whose name climbs out of the target folder: zip stores the name
# "aa/evil.txt", which is then changed in place to "../evil.txt".
mkdir -p aa
printf 'outside\n' > aa/evil.txt
printf 'inside\n' > good.txt
rm -f ../slip.zip
zip -q ../slip.zip good.txt aa/evil.txt
perl -pi -e 's#aa/evil\.txt#../evil.txt#g' ../slip.zip

# Not an archive at all.
printf 'no archive here\n' > ../broken.zip

# A stored member whose bytes no longer match its check sum: one word of its
# data changed in place, its name and sizes left as they were.
printf 'Pruefsumme passt\n' > crc.txt
rm -f ../crc.zip
zip -q -0 ../crc.zip good.txt crc.txt
perl -pi -e 's/Pruefsumme passt/Pruefsumme PASST/' ../crc.zip

# Members named like devices, which name no file in any folder: each archive
# holds a harmless file and one such member (zip stores a placeholder of the
# same length, changed in place afterwards).  names.zip holds names that only
# begin like a device and are files.
n=0
for pair in CON:QQQ docs/aux.txt:docs/qqq.txt lpt9.log:qqqq.log Com1:Qqqq "prn .txt:qqq .txt" \
    'CONIN$:QQQQQQ' 'sub/conout$.txt:sub/qqqqqqq.txt' 'Conout$:Qqqqqqq' 'docs/CONIN$.dat:docs/QQQQQQ.dat'; do
  n=$((n + 1))
  name=${pair%%:*}
  placeholder=${pair#*:}
  rm -rf dev && mkdir dev && cd dev
  mkdir -p "$(dirname "$placeholder")"
  printf 'device\n' > "$placeholder"
  printf 'inside\n' > good.txt
  rm -f "../../device$n.zip"
  zip -q "../../device$n.zip" good.txt "$placeholder"
  NAME="$name" PLACEHOLDER="$placeholder" perl -pi -e 's/\Q$ENV{PLACEHOLDER}\E/$ENV{NAME}/g' "../../device$n.zip"
  cd ..
done
rm -rf names && mkdir -p names/auxiliary && cd names
for f in console.txt com10.txt nul2.txt conin.txt 'conout$1.txt' auxiliary/readme.txt; do printf 'file\n' > "$f"; done
rm -f ../../names.zip
zip -q -r ../../names.zip console.txt com10.txt nul2.txt conin.txt 'conout$1.txt' auxiliary
cd ..
