# zav: run the ZAV directory-tree navigator and leave the shell in the
# directory chosen there (Enter, or a jump such as "zav src").  One function
# for every POSIX shell: sh, bash, zsh, ksh, dash, busybox sh.  Load it with
# one line in the shell's start-up file (~/.bashrc, ~/.zshrc, ~/.kshrc,
# ~/.profile):
#   eval "$(zav --shell-function bash)"
# or source the installed copy of this file (PREFIX/share/zav/zav.sh):
#   . /usr/share/zav/zav.sh
# ZAV_BIN names the program when it is not "zav" on the PATH.
zav() {
  _zav_bin=zav
  [ -n "${ZAV_BIN:-}" ] && _zav_bin=$ZAV_BIN
  _zav_file=$(mktemp "${TMPDIR:-/tmp}/zav-cwd.XXXXXX") || return 1
  # The terminal's modes, to put back should the program be killed outright.
  _zav_modes=$([ -t 0 ] && stty -g 2>/dev/null)
  # env runs the program itself, never this function again.
  env ZAV_CWD_FILE="$_zav_file" "$_zav_bin" "$@"
  # The function's own arguments are the one local store every POSIX shell
  # has: they keep the status while the helpers are unset.
  set -- "$?" "$_zav_file"
  # Killed (kill -9), the program cannot leave its screen or its raw modes.
  if [ "$1" -gt 128 ] && [ -n "$_zav_modes" ]; then
    stty "$_zav_modes" 2>/dev/null || stty sane 2>/dev/null
    { tput rmcup; tput cnorm; } >/dev/tty 2>/dev/null
  fi
  # The x keeps a name that ends in a newline whole.
  _zav_dir=$(cat -- "$2" 2>/dev/null; printf x)
  _zav_dir=${_zav_dir%x}
  rm -f -- "$2"
  # ZAV writes the physical path: compared with the physical working
  # directory, leaving without a choice keeps a path through links.
  if [ -n "$_zav_dir" ] && [ "$_zav_dir" != "$(pwd -P)" ] && [ -d "$_zav_dir" ]; then
    cd -- "$_zav_dir" || set -- 1
  fi
  unset _zav_bin _zav_file _zav_dir _zav_modes
  return "$1"
}
# Completion, in the shells that have it: "zav pro<Tab>" offers the names
# of the tree's directories that begin with "pro", the shortest paths first,
# and "zav -<Tab>" the options; a word with a "/" is a host path, the
# shell's own to complete.  Each part is read only by the shell it is for.
if [ -n "${BASH_VERSION:-}" ]; then
  eval '_zav_complete() {
    local word=${COMP_WORDS[COMP_CWORD]} name
    local -a names
    COMPREPLY=()
    case $word in */* | "~"*) return 0 ;; esac
    mapfile -t names < <(zav --complete "$word")
    for name in "${names[@]}"; do COMPREPLY+=("$(printf %q "$name")"); done
  }
  complete -o dirnames -o nosort -F _zav_complete zav 2>/dev/null ||
    complete -o dirnames -F _zav_complete zav'
elif [ -n "${ZSH_VERSION:-}" ]; then
  eval '_zav_complete() {
    local -a names
    if [[ $PREFIX != */* && $PREFIX != "~"* ]]; then
      names=("${(@f)$(zav --complete "$PREFIX")}")
      names=(${names:#})
    fi
    # The names matched ignoring case: one replaces the word, several are
    # offered as they match it.
    if (( ${#names} == 1 )); then
      compadd -U -- "${names[@]}"
    elif (( ${#names} )); then
      compadd -M "m:{a-zA-Z}={A-Za-z}" -V zav -- "${names[@]}"
    else
      _files -/
    fi
  }
  # Until compinit has run there is no compdef: then at the next prompt.
  _zav_register_completion() {
    (( $+functions[compdef] )) || return 0
    compdef _zav_complete zav
    precmd_functions=(${precmd_functions:#_zav_register_completion})
  }
  if (( $+functions[compdef] )); then
    compdef _zav_complete zav
  else
    precmd_functions+=(_zav_register_completion)
  fi'
fi
