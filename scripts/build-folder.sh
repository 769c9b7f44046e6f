# Sourced by the run and test scripts before they build: a build folder made
# for another place (a checkout copied or moved with its build folder inside)
# would fail in CMake, on the top cache and on the native tools' cache in
# native/ (an ExternalProject's own build folder), also when only one of the
# two is left.  qv_check_build_folder SOURCE BUILD reads every cache of the
# build folder and says so in one line, with the command that helps, and
# fails; a folder without a cache, or whose caches name this checkout and
# the folders they lie in, passes.
qv_cache_value() {  # cache file, name
  sed -n "s/^$2:INTERNAL=//p" "$1" | head -n 1
}

qv_check_build_folder() {  # source folder, build folder
  local source build cache folder made_for made_in
  source=$(realpath -m "$1")
  build=$(realpath -m "$2")
  [ -d "$build" ] || return 0
  # The top cache at the top, the native tools' one a level below; a cache
  # deeper down (a Wine prefix) is none of CMake's.
  while IFS= read -r -d '' cache; do
    folder=$(dirname "$cache")
    made_for=$(qv_cache_value "$cache" CMAKE_HOME_DIRECTORY)
    made_in=$(qv_cache_value "$cache" CMAKE_CACHEFILE_DIR)
    [ -z "$made_for" ] || made_for=$(realpath -m "$made_for")
    [ -z "$made_in" ] || made_in=$(realpath -m "$made_in")
    if [ "$made_in" = "$folder" ]; then
      if [ "$folder" = "$build" ] && [ "$made_for" = "$source" ]; then continue; fi
      if [ "$folder" != "$build" ] && [[ "$made_for" == "$source"/* ]]; then continue; fi
    fi
    echo "$(basename "$0"): the build folder $build was made for the checkout ${made_for:-?} in ${made_in:-?}; start afresh with: rm -rf '$build'" >&2
    return 1
  done < <(find "$build" -maxdepth 2 -name CMakeCache.txt -type f -print0 2>/dev/null)
  return 0
}
