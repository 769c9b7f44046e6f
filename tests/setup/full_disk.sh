#!/usr/bin/env bash
# A small file system of its own for the tests of a full disk: "mount DIR"
# mounts an empty tmpfs of 1 MiB at DIR (Wine sees it as a folder of drive
# Z:), "unmount DIR" removes it again.  Mounting needs root; without it the
# script says so and ends with 0, and the test that needs the disk fails
# with its own message (the other tests that share this fixture still run).
set -u
action=${1:?usage: full_disk.sh mount|unmount DIR} dir=${2:?usage: full_disk.sh mount|unmount DIR}
case $action in
mount)
  mkdir -p "$dir" || exit 1
  # A disk left mounted by a run that was cut short is taken again, emptied.
  if ! mountpoint -q "$dir"; then
    if ! error=$(mount -t tmpfs -o size=1m,mode=0777 qv-full-disk "$dir" 2>&1); then
      echo "full_disk.sh: cannot mount a small file system at $dir (needs root): $error"
      exit 0
    fi
  fi
  find "$dir" -mindepth 1 -delete
  df -k "$dir" | tail -1
  ;;
unmount)
  if mountpoint -q "$dir"; then umount "$dir" || exit 1; fi
  rmdir "$dir" 2>/dev/null || true
  ;;
*)
  echo "full_disk.sh: unknown action $action" >&2
  exit 2
  ;;
esac
