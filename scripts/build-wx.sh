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

# The source version from the archive (no download needed for this answer).
src_list=/etc/apt/sources.list.d/quorvantis-deb-src.sources
if [ ! -f "$src_list" ]; then
  # Debian's source archive for the same suites as the binary one.
  {
    echo "Types: deb-src"
    echo "URIs: http://deb.debian.org/debian"
    echo "Suites: $(. /etc/os-release; echo "$VERSION_CODENAME") $(. /etc/os-release; echo "$VERSION_CODENAME")-updates"
    echo "Components: main"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  } > "$src_list"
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
