#!/usr/bin/env bash
# Builds wxWidgets 3.2 for Windows (wxMSW, static, Unicode) with MinGW-w64 from
# Debian's source package and installs it into a cache folder outside the
# checkout.  The folder is keyed by the source version and the configure options,
# so a second run finds it and returns at once.  Prints the install prefix last.
set -euo pipefail

cache_root=${WX_CACHE_ROOT:-/var/cache/quorvantis/wx}
host=x86_64-w64-mingw32

# Only what the configurator uses: base, core, html, adv (and zlib from MinGW's
# zlib package underneath the ZIP stream).  Everything else is left out to keep
# a cold build short on small machines.
options=(
  --host=$host --disable-shared --enable-unicode
  --without-libpng --without-libjpeg --without-libtiff --without-expat
  --with-zlib=sys --with-regex=builtin --without-opengl --without-liblzma
  --disable-xrc --disable-webview --disable-mediactrl --disable-stc --disable-propgrid
  --disable-ribbon --disable-richtext --disable-aui --disable-svg
  --disable-sockets --disable-protocols --disable-url --disable-fs_inet
  --disable-debugreport --disable-glcanvasegl
  --disable-dependency-tracking --disable-precomp-headers
)

# Debian's source archive, taken from the machine's own apt sources: for every
# enabled binary ("deb") entry of the Debian archive, a source entry with the
# same URIs, suites, components and keyring.  So the build fetches the source
# from whatever mirror the machine already uses.  Both forms of apt sources are
# read: deb822 stanzas (*.sources) and one-line entries (sources.list, *.list).
# APT_CONFIG may point apt at other source folders, as for apt itself.
deb_src_entries() {
  local list parts debian
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  # The repositories whose release file names Debian as its origin.  Without
  # any index downloaded yet there is no origin to go by, and every entry counts.
  debian=$({ apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(ORIGIN)' 2>/dev/null || true; } |
           awk '$1 == "deb" && $4 == "Debian" { u = $2; sub(/\/$/, "", u); print u " " $3 }' | sort -u | tr '\n' '|')
  {
    if [ -f "$list" ]; then cat "$list"; fi
    for f in "$parts"*.list; do if [ -f "$f" ]; then cat "$f"; fi; done
  } | awk -v debian="$debian" -f <(one_line_awk)
  for f in "$parts"*.sources; do
    [ -f "$f" ] || continue
    [ "$(basename "$f")" = "$(basename "$src_list")" ] && continue
    awk -v debian="$debian" -f <(deb822_awk) "$f"
  done
}

# Shared by both readers: is any URI and suite pair of an entry a Debian one?
common_awk='
function is_debian(uris, suites,   nu, ns, u, s, i, j, x) {
  if (debian == "") return 1
  nu = split(uris, u, " "); ns = split(suites, s, " ")
  for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) {
    x = u[i]; sub(/\/$/, "", x)
    if (index("|" debian, "|" x " " s[j] "|")) return 1
  }
  return 0
}
function emit(uris, suites, comps, key) {
  if (!is_debian(uris, suites)) return
  if (printed++) print ""
  print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
  if (comps != "") print "Components: " comps
  if (key != "") print "Signed-By:" key
}'

# One-line entries: deb [options] URI suite [component...]
one_line_awk() {
  printf '%s\n' "$common_awk" '
{ sub(/#.*/, "") }
$1 != "deb" { next }
{
  key = ""; i = 2
  if ($2 ~ /^\[/) {
    opts = ""
    for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
    if (match(opts, /signed-by=[^] ]+/)) key = " " substr(opts, RSTART + 10, RLENGTH - 10)
  }
  uri = $i; suite = $(i + 1); comps = ""
  for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
  emit(uri, suite, comps, key)
}'
}

# deb822 stanzas, separated by blank lines; a field may go on over indented
# lines (an inline keyring), which are kept as they stand.
deb822_awk() {
  printf '%s\n' "$common_awk" '
function flush() {
  if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no") emit(uris, suites, comps, key)
  types = uris = suites = comps = key = enabled = field = ""
}
/^#/ { next }
/^[ \t]*$/ { flush(); next }
/^[ \t]/ { if (field == "signed-by") key = key "\n" $0; next }
{
  field = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
  if (field == "signed-by") { key = value; next }
  gsub(/^[ \t]+|[ \t]+$/, "", value)
  if (field == "types") types = value
  else if (field == "uris") uris = value
  else if (field == "suites") suites = value
  else if (field == "components") comps = value
  else if (field == "enabled") enabled = value
}
END { flush() }'
}

src_list=quorvantis-deb-src.sources
if [ "${1:-}" = "--print-deb-src" ]; then
  deb_src_entries
  exit 0
fi

# The source version from the archive (no download needed for this answer).
if ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Version:'; then
  eval "$(apt-config shell parts Dir::Etc::sourceparts/d)"
  entries=$(deb_src_entries)
  if [ -z "$entries" ]; then
    echo "build-wx.sh: no Debian archive among the apt sources to take a source entry from" >&2
    exit 1
  fi
  printf '%s\n' "$entries" > "$parts$src_list"
  apt-get update -q >&2
fi
version=$(apt-cache showsrc wxwidgets3.2 2>/dev/null | awk '/^Version:/{print $2; exit}')
if [ -z "$version" ]; then apt-get update -q >&2; version=$(apt-cache showsrc wxwidgets3.2 | awk '/^Version:/{print $2; exit}'); fi
key=$(printf '%s\n' "$version" "${options[@]}" | sha1sum | cut -c1-12)
prefix="$cache_root/$version-$key"

if [ -x "$prefix/bin/wx-config" ] && [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# The posix-threads variant of Debian's MinGW-w64, as the programs use.
export CC=$host-gcc-posix CXX=$host-g++-posix
work=$(mktemp -d "${TMPDIR:-/tmp}/wxbuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  apt-get source --download-only wxwidgets3.2 >&2
  tar xf wxwidgets3.2_*.orig.tar.* >&2
  src=$(find . -maxdepth 1 -type d -name 'wxWidgets-*' | head -1)
  mkdir build && cd build
  "../$src/configure" --prefix="$prefix" "${options[@]}" >&2
  make -j"$(nproc)" >&2
  rm -rf "$prefix"
  make install >&2
)
touch "$prefix/.complete"
echo "$prefix"
