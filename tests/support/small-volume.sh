# Small tmpfs volumes for the tests that fill a disk; sourced by the scripts that run them.
# Mounting needs root: without it nothing is mounted and the variable stays empty, and the tests
# report those cases as skipped.
#   small_volume VAR FOLDER SIZE   mounts a tmpfs of SIZE (and any further options, as
#                                  "64k,nr_inodes=8") on the new FOLDER and sets VAR to the
#                                  folder as Wine names it (on its Z: drive)
#   unmount_volumes_under FOLDER   unmounts every volume mounted on a folder right below FOLDER
. "$(dirname "${BASH_SOURCE[0]}")/windows-path.sh"

small_volume() {
  local -n path_=$1
  path_=
  [ "$(id -u)" -eq 0 ] || return 0
  mkdir -p "$2"
  if mount -t tmpfs -o "size=$3" tmpfs "$2"; then
    path_=$(windows_path "$2")
  else
    echo "$(basename "$0"): cannot mount a tmpfs on $2; its full-disk cases are skipped" >&2
  fi
}

unmount_volumes_under() {
  local folder
  for folder in "$1"/*/; do
    if mountpoint -q "$folder"; then umount "$folder" 2>/dev/null || true; fi
  done
}
