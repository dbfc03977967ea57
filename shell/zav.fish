# ZAV for fish: run the navigator and leave the shell in the directory it
# ends in.  Install with one line in ~/.config/fish/config.fish:
#   source /usr/local/share/zav/zav.fish
# ZAV_BIN names the program when it is not "zav" on the PATH.
function zav --description 'Directory tree navigator that leaves you where you choose'
    set -l tmp /tmp
    set -q TMPDIR; and set tmp $TMPDIR
    set -l zav_cwd_file (mktemp $tmp/zav-cwd.XXXXXX); or return 1
    set -l zav_bin zav
    set -q ZAV_BIN; and set zav_bin $ZAV_BIN
    env ZAV_CWD_FILE=$zav_cwd_file $zav_bin $argv
    set -l zav_status $status
    # Read whole: a name may hold or end in a newline.
    set -l zav_dir (string collect --no-trim-newlines < $zav_cwd_file 2>/dev/null)
    rm -f $zav_cwd_file
    # ZAV writes the physical path: compare with the physical working
    # directory, so that leaving without a choice keeps a path through links.
    if test -n "$zav_dir"; and test "$zav_dir" != (pwd -P); and test -d "$zav_dir"
        cd $zav_dir
    end
    return $zav_status
end
