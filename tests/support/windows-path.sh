# A Linux path as programs under Wine name it; sourced by the scripts that pass paths to them.
#   windows_path PATH    prints the path on drive C: when it lies in $WINEPREFIX's drive_c, else
#                        on Wine's Z: drive (the whole file system), with backslashes
# The same names `winepath -w` gives for these two drives, without starting Wine.
windows_path() {
  local path
  path=$(realpath -m "$1")
  if [ -n "${WINEPREFIX:-}" ] && [[ $path == "$(realpath -m "$WINEPREFIX")/drive_c/"* ]]; then
    path=C:${path#"$(realpath -m "$WINEPREFIX")/drive_c"}
  else
    path=Z:$path
  fi
  echo "${path//\//\\}"
}
