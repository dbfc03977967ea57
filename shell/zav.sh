# ZAV for bash and zsh: run the navigator and leave the shell in the
# directory it ends in.  Install with one line in ~/.bashrc or ~/.zshrc:
#   source /usr/local/share/zav/zav.sh
# ZAV_BIN names the program when it is not "zav" on the PATH.
zav() {
  local zav_cwd_file zav_status zav_dir
  zav_cwd_file=$(mktemp "${TMPDIR:-/tmp}/zav-cwd.XXXXXX") || return 1
  ZAV_CWD_FILE="$zav_cwd_file" command "${ZAV_BIN:-zav}" "$@"
  zav_status=$?
  # The x keeps a name that ends in a newline whole.
  zav_dir=$(cat -- "$zav_cwd_file" 2>/dev/null; printf x)
  zav_dir=${zav_dir%x}
  rm -f -- "$zav_cwd_file"
  # ZAV writes the physical path: compare with the physical working
  # directory, so that leaving without a choice keeps a path through links.
  if [ -n "$zav_dir" ] && [ "$zav_dir" != "$(pwd -P)" ] && [ -d "$zav_dir" ]; then
    cd -- "$zav_dir" || return
  fi
  return $zav_status
}
