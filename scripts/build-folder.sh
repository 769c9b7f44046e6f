# Sourced by the run and test scripts before they build: a build folder made
# for another place (a checkout copied or moved with its build folder inside)
# would fail in CMake with two errors, one for the top cache and one for the
# native tools' cache.  qv_check_build_folder SOURCE BUILD says so in one line,
# with the command that helps, and fails; a folder without a cache, or with
# one that names these two folders, passes.
qv_cache_value() {  # cache file, name
  sed -n "s/^$2:INTERNAL=//p" "$1" | head -n 1
}

qv_check_build_folder() {  # source folder, build folder
  local source build cache made_for made_in
  source=$(realpath -m "$1")
  build=$(realpath -m "$2")
  cache=$build/CMakeCache.txt
  [ -f "$cache" ] || return 0
  made_for=$(qv_cache_value "$cache" CMAKE_HOME_DIRECTORY)
  made_in=$(qv_cache_value "$cache" CMAKE_CACHEFILE_DIR)
  [ -z "$made_for" ] || made_for=$(realpath -m "$made_for")
  [ -z "$made_in" ] || made_in=$(realpath -m "$made_in")
  if [ "$made_for" = "$source" ] && [ "$made_in" = "$build" ]; then
    return 0
  fi
  echo "$(basename "$0"): the build folder $build was made for the checkout ${made_for:-?} in ${made_in:-?}; start afresh with: rm -rf '$build'" >&2
  return 1
}
