# zav: run the ZAV directory-tree navigator and leave fish in the directory
# chosen there (Enter, or a jump such as "zav src").  Load it with one line
# in ~/.config/fish/config.fish:
#   zav --shell-function fish | source
# or source the installed copy of this file (PREFIX/share/zav/zav.fish);
# the Debian package also puts it where fish finds its functions by itself.
# ZAV_BIN names the program when it is not "zav" on the PATH.
function zav --description 'Directory tree navigator that leaves you where you choose'
    set -l zav_bin zav
    set -q ZAV_BIN; and test -n "$ZAV_BIN"; and set zav_bin $ZAV_BIN
    set -l tmp /tmp
    set -q TMPDIR; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -l zav_cwd_file (mktemp $tmp/zav-cwd.XXXXXX); or return 1
    # The terminal's modes, to put back should the program be killed outright.
    set -l zav_modes
    test -t 0; and set zav_modes (stty -g 2>/dev/null)
    # env runs the program itself, never this function again.
    env ZAV_CWD_FILE=$zav_cwd_file $zav_bin $argv
    set -l zav_status $status
    # Killed (kill -9), the program cannot leave its screen or its raw modes.
    if test $zav_status -gt 128; and test -n "$zav_modes"
        stty $zav_modes 2>/dev/null; or stty sane 2>/dev/null
        begin; tput rmcup; tput cnorm; end >/dev/tty 2>/dev/null
    end
    # Read whole: a name may hold or end in a newline.
    set -l zav_dir (string collect --no-trim-newlines < $zav_cwd_file 2>/dev/null)
    rm -f -- $zav_cwd_file
    # ZAV writes the physical path: compared with the physical working
    # directory, leaving without a choice keeps a path through links.
    # Collected, a working directory that ends in a newline stays one word.
    if test -n "$zav_dir"; and test "$zav_dir" != (pwd -P | string collect); and test -d "$zav_dir"
        cd $zav_dir; or set zav_status 1
    end
    return $zav_status
end

# Completion: "zav pro<Tab>" offers the names of the tree's directories that
# begin with "pro", the shortest paths first, and "zav -<Tab>" the options;
# a word with a "/" is a host path, completed as directories.
function __zav_complete
    zav --complete (commandline -ct)
end
complete -c zav -f -k -a '(__zav_complete)'
complete -c zav -n 'string match -q -- "*/*" (commandline -ct)' -a '(__fish_complete_directories (commandline -ct))'
