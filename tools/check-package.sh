#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package of a built tree and checks it as a Debian maintainer would: a
# staged `cmake --install`, the program's hardening, the package's files and fields, that it
# is the same made under another umask, lintian --pedantic, desktop-file-validate and
# appstreamcli; then, as root, installs it with dpkg, runs the game and man, removes it
# and looks for anything left behind.
#   tools/check-package.sh BUILD_DIR
# Exit status 0 when everything passed, 1 on a fault, 77 when a part could not run (it says
# which). The dpkg part takes /tmp/zumidox-dpkg.lock, so checks on one machine take turns.
set -euo pipefail

build=$(cd "${1:?usage: check-package.sh BUILD_DIR}" && pwd)
work=$build/package-check
lock=/tmp/zumidox-dpkg.lock
wait_seconds=900  # for the lock, and for dpkg's own lock while others install

fail() { echo "check-package: $*" >&2; exit 1; }
not_run() { echo "check-package: NOT RUN: $*" >&2; exit 77; }
step() { echo "== $*"; }

for tool in dpkg dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || not_run "$tool not found: this is not a Debian system"
done
for tool in lintian desktop-file-validate appstreamcli objdump man hardening-check; do
  command -v $tool >/dev/null || fail "$tool not found; run tools/install-deps.sh"
done

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
terminal=$(cache_value ZUMIDOX_TERMINAL)
programdir=$(cache_value ZUMIDOX_INSTALL_PROGRAMDIR)
hardening=$(cache_value ZUMIDOX_HARDENING)
static_runtime=$(cache_value ZUMIDOX_STATIC_RUNTIME)
name=zumidox
[ "$terminal" = ON ] || name=zumidox-headless
version=$("$build/zumidox" --version | sed -n '1s/^zumidox //p')
[ -n "$version" ] || fail "$build/zumidox --version does not say its version"
rm -rf "$work"
mkdir -p "$work"

# The files an install under PREFIX holds, sorted; directories aside.
expected_files() {
  {
    echo "$1/$programdir/zumidox"
    echo "$1/share/man/man6/zumidox.6.gz"
    echo "$1/share/doc/$name/copyright"
    echo "$1/share/doc/$name/changelog.gz"
    if [ "$terminal" = ON ]; then
      echo "$1/share/applications/org.zumidox.zumidox.desktop"
      echo "$1/share/metainfo/org.zumidox.zumidox.metainfo.xml"
      echo "$1/share/icons/hicolor/scalable/apps/zumidox.svg"
      echo "$1/share/icons/hicolor/48x48/apps/zumidox.png"
    fi
  } | sort
}
same_lists() {  # what, expected, got
  [ "$2" = "$3" ] || { diff <(echo "$2") <(echo "$3") >&2 || true; fail "$1 differ (- expected, + got)"; }
}

step "cmake --install with DESTDIR and another prefix"
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/zumidox >/dev/null
staged=$(cd "$work/stage" && find . -type f | sed 's/^\.//' | sort)
same_lists "the staged files" "$(expected_files /opt/zumidox)" "$staged"

step "the program's hardening"
if [ "$hardening" = ON ]; then
  # The five that dpkg-buildflags gives on every architecture; hardening-check's other lines
  # (control flow, branch protection) need a C library or a machine built for them.
  hardening-check "$build/zumidox" >"$work/hardening.log" || true
  cat "$work/hardening.log"
  for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
                 "Read-only relocations" "Immediate binding"; do
    grep -q "^ $feature: yes" "$work/hardening.log" || fail "the program lacks hardening: $feature"
  done
else
  echo "(built with -DZUMIDOX_HARDENING=OFF: not checked)"
fi

[ "$static_runtime" = OFF ] || not_run "built with -DZUMIDOX_STATIC_RUNTIME=ON: a .deb uses the shared C++ runtime"
# make_deb UMASK DIR: the package made by cpack under that umask.
make_deb() {
  (umask "$1" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$2") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
}
step "cpack -G DEB, under umask 022 and 002"
make_deb 022 "$work/deb"
deb_name=${name}_${version}_$(dpkg --print-architecture).deb
deb=$work/deb/$deb_name
[ -f "$deb" ] || { ls "$work/deb" >&2; fail "no $deb_name"; }
echo "$deb"
make_deb 002 "$work/deb-002"
cmp "$deb" "$work/deb-002/$deb_name" || fail "the packages made under umask 022 and 002 differ"
members=$(ar t "$deb" | tr '\n' ' ')
[ "$members" = "debian-binary control.tar.xz data.tar.xz " ] || fail "the package's members are $members"

step "the package's files and fields"
[ "$programdir" = games ] || fail "the package is made with ZUMIDOX_INSTALL_PROGRAMDIR=games, not $programdir"
packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's/^\.//' | sort)
same_lists "the packaged files" "$(expected_files /usr)" "$packaged"
root=$work/root
dpkg-deb -x "$deb" "$root"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
[[ $depends == *libc6* ]] || fail "Depends has no libc6: were the dependencies computed?"
if [ "$terminal" = ON ]; then
  [[ $depends == *libncursesw6* ]] || fail "Depends has no libncursesw6"
  if objdump -p "$root/usr/games/zumidox" | grep -Eq 'NEEDED +libSDL2'; then
    [[ $depends == *libsdl2* ]] || fail "the program is linked with SDL2 but Depends lacks it"
  else
    [[ $depends != *libsdl2* ]] || fail "the program loads SDL2 on demand, yet Depends has it"
    [[ $recommends == *libsdl2-2.0-0* ]] || fail "the program loads SDL2 on demand: Recommends should have it"
  fi
fi
changelog_version=$(zcat "$root/usr/share/doc/$name/changelog.gz" | sed -n '1s/^zumidox (\(.*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's last version is '$changelog_version', the program's $version"
man_version=$(zcat "$root/usr/share/man/man6/zumidox.6.gz" | sed -n '1s/.*"zumidox \([^"]*\)".*/\1/p')
[ "$man_version" = "$version" ] || fail "the man page is of version '$man_version', the program $version"

step "lintian --pedantic"
# The one tag let be: the compiler's .comment section, which Debian's own packages keep too.
lintian --pedantic --display-info "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian.log" || true
cat "$work/lintian.log"
tags=$(grep -E '^[EWIPX]: ' "$work/lintian.log" | grep -v 'binary-has-unneeded-section .comment' || true)
[ -z "$tags" ] || fail "lintian has tags"

if [ "$terminal" = ON ]; then
  step "desktop entry, icon and AppStream metainfo"
  desktop=$root/usr/share/applications/org.zumidox.zumidox.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
  grep -qx 'Terminal=true' "$desktop" || fail "the desktop entry does not open a terminal"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the desktop entry's categories are not Game;ArcadeGame;"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
    fail "the desktop entry's icon '$icon' is not in the package"
  metainfo=$root/usr/share/metainfo/org.zumidox.zumidox.metainfo.xml
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metainfo"
  # The tree as installed: the metainfo's launchable is the packaged desktop entry.
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli refuses the installed tree"
fi

[ "$(id -u)" -eq 0 ] || not_run "dpkg -i and dpkg -r need root: the package was built and linted, not installed"

# dpkg waits for no one: while another install holds its lock, try again.
dpkg_waiting() {
  local deadline=$((SECONDS + wait_seconds)) out
  while ! out=$(dpkg "$@" 2>&1); do
    if [[ $out == *"locked by another process"* ]] && [ $SECONDS -lt $deadline ]; then sleep 2; continue; fi
    echo "$out" >&2
    return 1
  done
  echo "$out"
}
installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null) || return 1
  [ "${status:1:1}" != n ]
}

step "dpkg -i, the game, man, dpkg -r"
exec 8>"$lock"
flock -w $wait_seconds 8 || fail "$lock stayed taken for ${wait_seconds}s"
# A check killed half-way leaves this mark beside the package it installed.
mark=/tmp/zumidox-dpkg.installed
if installed; then
  [ -e "$mark" ] || fail "$name is installed on this machine already; not touching it (dpkg -r $name)"
  dpkg_waiting -r "$name" >/dev/null
fi
files=$(expected_files /usr)
dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ {print $6}' | sed 's/^\.//; s/\/$//' | grep .)
for f in $files; do
  [ ! -e "$f" ] || fail "$f is there already; not overwriting it"
done
absent_dirs=$(for d in $dirs; do [ -e "$d" ] || echo "$d"; done)

touch "$mark"
trap '! installed || dpkg_waiting -r "$name" >/dev/null; installed || rm -f "$mark"' EXIT
dpkg_waiting -i "$deb" || fail "dpkg -i failed"
for f in $files; do
  [ -f "$f" ] || fail "dpkg -i did not install $f (a path-exclude in /etc/dpkg/dpkg.cfg.d?)"
done
said=$(/usr/games/zumidox --version | head -n1) || fail "/usr/games/zumidox --version failed"
[ "$said" = "zumidox $version" ] || fail "/usr/games/zumidox --version says '$said'"
echo "$said"
page=$(man -w zumidox) || fail "man -w zumidox finds no page"
[ "$page" = /usr/share/man/man6/zumidox.6.gz ] || fail "man -w zumidox finds $page"
echo "$page"
dpkg_waiting -r "$name" || fail "dpkg -r failed"
rm -f "$mark"
! installed || fail "$name is still installed after dpkg -r"
for f in $files $absent_dirs; do
  [ ! -e "$f" ] || fail "dpkg -r left $f behind"
done
echo "check-package: all passed"
