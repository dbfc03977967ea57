#!/bin/sh
# Installing: cmake --install with a prefix and DESTDIR puts every file in
# its place (the program stripped in Release only), and the Debian package
# from scripts/build-deb carries the project's version, the right
# dependencies and the files in their Debian places (with the copyright
# file and a changelog entry for the version), installs into a scratch
# root with dpkg, and its zav runs there, built hardened.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR BUILD_TYPE VERSION
set -u
source_dir=$1 build_dir=$2 build_type=$3 version=$4
for tool in file dpkg dpkg-deb dpkg-shlibdeps cpack; do
  command -v $tool >/dev/null || { echo "$tool missing (scripts/setup-debian --package)"; exit 77; }
done
work=$(mktemp -d /tmp/zav-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

installed_files="bin/zav
lib/systemd/user/zav-scan.service
lib/systemd/user/zav-scan.timer
share/doc/zav/README.md
share/doc/zav/copyright
share/fish/vendor_functions.d/zav.fish
share/man/man1/zav.1
share/zav/zav.fish
share/zav/zav.sh"

# expect_install BUILD STAGE STRIPPED: DESTDIR=STAGE cmake --install BUILD
# with the prefix /opt/zav; the program is stripped or "not stripped".
expect_install() {
  DESTDIR=$2 cmake --install "$1" --prefix /opt/zav >"$work/install.log" 2>&1 ||
    fail "cmake --install $1: $(cat "$work/install.log")"
  got=$(cd "$2/opt/zav" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [ "$got" = "$installed_files" ] || fail "cmake --install $1 put: $got"
  file "$2/opt/zav/bin/zav" | grep -q ", $3" || fail "$1: the program is not $3: $(file "$2/opt/zav/bin/zav")"
  [ -x "$2/opt/zav/bin/zav" ] || fail "$1: the program is not executable"
  "$2/opt/zav/bin/zav" --version | grep -qF "ZAV Version $version" || fail "$1: --version"
  cmp -s "$2/opt/zav/share/zav/zav.sh" "$source_dir/shell/zav.sh" || fail "$1: zav.sh differs"
}

# The tests' own build: everything in place, nothing stripped.
[ "$build_type" = Release ] || expect_install "$build_dir" "$work/stage" "not stripped"

# The package, from a Release build.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$source_dir/scripts/build-deb" "$work/release" >"$work/build-deb.log" 2>&1 ||
  { fail "scripts/build-deb: $(tail -20 "$work/build-deb.log")"; exit 1; }
deb=$(tail -1 "$work/build-deb.log")
[ -f "$deb" ] || { fail "scripts/build-deb named no package: $deb"; exit 1; }
case $deb in */zav_${version}_*.deb) ;; *) fail "package name $deb" ;; esac
expect_install "$work/release" "$work/release-stage" "stripped"

[ "$(dpkg-deb -f "$deb" Package)" = zav ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6; do
  printf '%s' "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
# The program carries its C++ runtime.
printf '%s' "$depends" | grep -q "libstdc++" && fail "Depends holds libstdc++: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "less, libarchive-tools" ] || fail "Recommends: $recommends"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort)
expected="./usr/bin/zav
./usr/lib/systemd/user/zav-scan.service
./usr/lib/systemd/user/zav-scan.timer
./usr/share/doc/zav/README.md.gz
./usr/share/doc/zav/changelog.gz
./usr/share/doc/zav/copyright
./usr/share/fish/vendor_functions.d/zav.fish
./usr/share/man/man1/zav.1.gz
./usr/share/zav/zav.fish
./usr/share/zav/zav.sh"
[ "$contents" = "$expected" ] || fail "package contents: $contents"
dpkg-deb -c "$deb" | grep -v '^-rw-r--r-- root/root\|^drwxr-xr-x root/root\|^-rwxr-xr-x root/root .*/usr/bin/zav$' |
  grep . && fail "files not owned by root with the usual modes"

# A scratch root with an empty dpkg database: the package installs with
# dpkg (its dependencies are the host's, so they are not checked there).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg -i into a scratch root: $(cat "$work/dpkg.log")"
dpkg --root="$root" -s zav 2>/dev/null | grep -q "^Status: install ok installed" ||
  fail "dpkg does not hold zav as installed in the scratch root"
# The timer's service runs the packaged program; nothing enables the timer.
grep -qxF "ExecStart=/usr/bin/zav /B C:" "$root/usr/lib/systemd/user/zav-scan.service" ||
  fail "the timer's service does not run /usr/bin/zav: $(grep ExecStart "$root/usr/lib/systemd/user/zav-scan.service")"
[ -e "$root/etc/systemd" ] && fail "the package enables a unit: $(find "$root/etc/systemd")"
# The README shows both units as they are shipped, without their comments.
for unit in zav-scan.timer zav-scan.service; do
  missing=$(grep -v '^#' "$root/usr/lib/systemd/user/$unit" | grep . | while IFS= read -r line; do
    grep -qxF "    $line" "$source_dir/README.md" || echo "$line"
  done)
  [ -z "$missing" ] || fail "the README's $unit lacks: $missing"
done
# The copyright file in the machine-readable format with LICENSE's holder,
# and the changelog's entry for this version, gzipped with no name or time.
doc=$root/usr/share/doc/zav
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "copyright: no Format line: $(head -1 "$doc/copyright")"
for field in "Upstream-Name: zav" "Files: *" "Copyright: $holder" "License: Expat"; do
  grep -qxF "$field" "$doc/copyright" || fail "copyright lacks \"$field\""
done
entry=$(gzip -dc "$doc/changelog.gz" | head -1)
[ "$entry" = "zav ($version) unstable; urgency=medium" ] || fail "changelog starts: $entry"
header=$(head -c 8 "$doc/changelog.gz" | od -An -tx1 | tr -d ' \n')
[ "$header" = 1f8b080000000000 ] || fail "changelog.gz keeps a name or a time: $header"
# There, with the libraries it links and nothing else, when chroot may be
# used; else with the host's libraries.
run_zav() { "$root/usr/bin/zav" "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v chroot >/dev/null && command -v ldd >/dev/null; then
  for lib in $(ldd "$root/usr/bin/zav" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")" && cp -L "$lib" "$root$lib"
  done
  run_zav() { chroot "$root" /usr/bin/zav "$@"; }
fi
run_zav --version >"$work/version" 2>&1 || fail "zav --version in the scratch root: $(cat "$work/version")"
grep -qF "ZAV Version $version - Orvex Change Directory" "$work/version" ||
  fail "zav --version in the scratch root: $(cat "$work/version")"
run_zav '/?' >"$work/usage" 2>&1 || fail "zav /? in the scratch root: $(cat "$work/usage")"
grep -q "^Usage: " "$work/usage" || fail "zav /? in the scratch root: $(cat "$work/usage")"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$root/usr/share/man/man1/zav.1.gz" 2>&1 | grep -q "^SHELL FUNCTION" ||
    fail "the installed manual page does not render"
fi
# Hardened as Debian's own packages are: immediate binding, read-only
# relocations, fortified functions and stack protection.
if command -v readelf >/dev/null; then
  bin=$root/usr/bin/zav
  readelf -d "$bin" | grep -q 'BIND_NOW' || fail "the packaged program is not linked with -z now"
  readelf -lW "$bin" | grep -q 'GNU_RELRO' || fail "the packaged program has no read-only relocations"
  symbols=$(readelf --dyn-syms -W "$bin")
  printf '%s' "$symbols" | grep -q '__[a-z_]*_chk' || fail "the packaged program calls no fortified function"
  printf '%s' "$symbols" | grep -q '__stack_chk_fail' || fail "the packaged program has no stack protection"
fi
# apt would install it on this machine: every dependency can be met.
if command -v apt-get >/dev/null; then
  apt-get -s install "$deb" >"$work/apt.log" 2>&1 || fail "apt-get -s install: $(tail -5 "$work/apt.log")"
fi

[ $failures -eq 0 ] && echo "install and package checks passed"
exit $((failures > 0))
