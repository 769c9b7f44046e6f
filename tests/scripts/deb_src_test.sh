#!/usr/bin/env bash
# build-wx.sh takes Debian's source archive from the machine's own apt
# sources: apt is pointed (APT_CONFIG) at source folders made here, in both
# forms, and the source entries printed are compared with what they must be.
set -euo pipefail
script=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/deb-src-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/etc/sources.list.d" "$work/etc/apt.conf.d" "$work/state/lists/partial" "$work/cache/archives/partial"
cat > "$work/apt.conf" <<CONF
Dir::Etc "$work/etc/";
Dir::Etc::sourcelist "sources.list";
Dir::Etc::sourceparts "sources.list.d";
Dir::State "$work/state/";
Dir::Cache "$work/cache/";
CONF
export APT_CONFIG=$work/apt.conf

check() {  # name, expected text
  local got
  got=$(bash "$script" --print-deb-src)
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1"; diff <(printf '%s\n' "$2") <(printf '%s\n' "$got") || true
    exit 1
  fi
  echo "ok: $1"
}

# Classic one-line entries: options with a keyring, a commented entry, a
# source entry and an entry without components are handled as they stand.
cat > "$work/etc/sources.list" <<'LIST'
deb [arch=amd64 signed-by=/srv/keys/mirror-a.gpg] file:/srv/mirror-a/debian bookworm main contrib # a comment
# deb file:/srv/old/debian buster main
deb-src file:/srv/mirror-a/debian bookworm main
deb file:/srv/mirror-b/debian-security bookworm-security main
LIST
check "one-line sources.list" "Types: deb-src
URIs: file:/srv/mirror-a/debian
Suites: bookworm
Components: main contrib
Signed-By: /srv/keys/mirror-a.gpg

Types: deb-src
URIs: file:/srv/mirror-b/debian-security
Suites: bookworm-security
Components: main"

# deb822 stanzas: several URIs and suites, a disabled stanza, a stanza that
# already carries both types, a comment inside a stanza and a keyring written
# inline over indented lines.  An earlier source file of our own is not read.
rm "$work/etc/sources.list"
cat > "$work/etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a mirror of the archive
URIs: file:/srv/mirror-a/debian file:/srv/mirror-c/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: /srv/keys/mirror-a.gpg

Types: deb
URIs: file:/srv/mirror-d/debian
Suites: trixie
Components: main
Enabled: no

Types: deb deb-src
URIs: file:/srv/mirror-e/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzXoz
 -----END PGP PUBLIC KEY BLOCK-----
SOURCES
echo "Types: deb-src" > "$work/etc/sources.list.d/quorvantis-deb-src.sources"
check "deb822 sources" "Types: deb-src
URIs: file:/srv/mirror-a/debian file:/srv/mirror-c/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: /srv/keys/mirror-a.gpg

Types: deb-src
URIs: file:/srv/mirror-e/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzXoz
 -----END PGP PUBLIC KEY BLOCK-----"
