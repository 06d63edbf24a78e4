#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tries the README's two commands on a fresh Debian: makes a chroot of SUITE with debootstrap,
# clones this tree's HEAD into it and runs the first command (build and play, in a real
# terminal: tmux on this machine, the game in the chroot) and then the second (the whole
# suite). The chroot takes this machine's apt sources, CA certificates and proxy settings,
# as a machine behind a proxy needs. Needs root, debootstrap and tmux.
#   tools/try-debian.sh SUITE [WORK_DIR]     (default WORK_DIR /var/tmp/zumidox-try-SUITE)
# Exit status 0 when both commands pass. The log is WORK_DIR/log.
set -euo pipefail
suite=${1:?usage: tools/try-debian.sh SUITE [WORK_DIR]}
work=${2:-/var/tmp/zumidox-try-$suite}
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TRY_DEBIAN_JOBS:-4}

if [ "$(id -u)" -ne 0 ]; then
  echo "try-debian: needs root (debootstrap and chroot); try: sudo $0 $*" >&2
  exit 1
fi
for tool in debootstrap tmux git; do
  command -v "$tool" >/dev/null || { echo "try-debian: $tool is missing; apt-get install $tool" >&2; exit 1; }
done

# Mounts made in a private mount namespace end with it, whatever way this script ends.
if [ -z "${TRY_DEBIAN_IN_NAMESPACE:-}" ]; then
  export TRY_DEBIAN_IN_NAMESPACE=1
  exec unshare --mount --propagation private "$0" "$@"
fi

root=$work/root
log=$work/log
mkdir -p "$work"
: > "$log"
say() { printf '%s %s\n' "$(date -u +%H:%M:%S)" "$*" | tee -a "$log" >&2; }
tmux_socket=$work/tmux.socket
cleanup() {
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
}
trap cleanup EXIT

# The first Debian archive and security archive this machine's apt uses.
host_uris() {
  { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
    grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk '{print $2}'; } | grep -E "$1" | head -n1
}
mirror=$(host_uris '/debian/?$' || true)
security=$(host_uris 'debian-security' || true)
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

say "try-debian: fresh $suite chroot in $root from $mirror"
rm -rf --one-file-system "$root"
mkdir -p "$root" "$work/debs"
start=$SECONDS
debootstrap --cache-dir="$work/debs" --include=ca-certificates "$suite" "$root" "$mirror" >>"$log" 2>&1 ||
  { say "try-debian: debootstrap failed (see $log)"; exit 1; }
say "try-debian: debootstrap took $((SECONDS - start)) s"

# The host's way out: apt's proxy and validity settings, CA certificates, npm's settings.
rm -f "$root/etc/apt/sources.list"
cat > "$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
# Only the machine's own settings: a package's file would become a changed conffile there.
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] && grep -qiE 'proxy|Acquire::' "$f" && ! dpkg -S "$f" >/dev/null 2>&1 &&
    cp "$f" "$root/etc/apt/apt.conf.d/"
done
if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
  cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
for f in /etc/npmrc "${HOME:-/root}/.npmrc"; do
  if [ -f "$f" ]; then cat "$f" >> "$root/etc/npmrc"; fi
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The root a mount of its own, as on a machine: tests that unshare mounts need one.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount -t sysfs sysfs "$root/sys"
chroot "$root" update-ca-certificates >>"$log" 2>&1

# What a user clones: this tree's HEAD.
git clone -q --no-checkout "$src" "$root/root/zumidox"
git -C "$root/root/zumidox" checkout -q "$(git -C "$src" rev-parse HEAD)"
say "try-debian: cloned $(git -C "$src" log -1 --format='%h %s' | cut -c1-60)"

readme=$root/root/zumidox/README.md
play_cmd=$(grep -m1 -A2 '^```sh' "$readme" | sed -n 2p)
test_cmd=$(grep -m1 -A2 '^```sh' "$readme" | sed -n 3p)
# A user's login environment, with this machine's proxy settings.
proxy_env=$(env | grep -iE '^(https?|no|all|ftp)_proxy=' | sed "s/=\(.*\)/='\1'/;s/^/export /" || true)
in_chroot() {
  printf '%s\n' "cd /root/zumidox" "$proxy_env" "$1" > "$root/root/step.sh"
}
clean_env="env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

# The first command in a real terminal: it must reach the game's speed question.
in_chroot "$play_cmd"
say "try-debian: + $play_cmd"
start=$SECONDS
rm -f "$work/play.status" "$work/play.out"
tmux -S "$tmux_socket" -f /dev/null new-session -d -x 80 -y 26 \
  "$clean_env TERM=\$TERM chroot '$root' bash /root/step.sh; echo \$? > '$work/play.status'"
tmux -S "$tmux_socket" pipe-pane -o "cat >> '$work/play.out'"
deadline=$((SECONDS + 3600))
played=""
while [ ! -f "$work/play.status" ] && [ $SECONDS -lt $deadline ]; do
  if tmux -S "$tmux_socket" capture-pane -p 2>/dev/null | grep -q 'Choose speed of game'; then
    played=1
    say "try-debian: the game shows its speed question after $((SECONDS - start)) s"
    tmux -S "$tmux_socket" send-keys 'C-\'
    break
  fi
  sleep 2
done
while [ ! -f "$work/play.status" ] && [ $SECONDS -lt $deadline ]; do sleep 1; done
play_status=$(cat "$work/play.status" 2>/dev/null || echo timeout)
tmux -S "$tmux_socket" kill-server 2>/dev/null || true
tr -d '\033' < "$work/play.out" | tail -n 40 >>"$log" 2>/dev/null || true
# Ctrl-\ ends the game with status 131.
if [ -z "$played" ] || [ "$play_status" != 131 ]; then
  say "try-debian: FAIL the first command (status $play_status; the pane's output is in $work/play.out)"
  exit 1
fi
say "try-debian: the first command built and played in $((SECONDS - start)) s"

in_chroot "$test_cmd"
say "try-debian: + $test_cmd"
start=$SECONDS
if ! $clean_env TERM=dumb chroot "$root" bash /root/step.sh >>"$log" 2>&1; then
  grep -E 'tests passed|tests failed|\*\*\*Failed|Failed  |Timeout' "$log" | tail -n 30 >&2 || true
  say "try-debian: FAIL the second command after $((SECONDS - start)) s (see $log)"
  exit 1
fi
grep -E 'tests passed' "$log" | tail -n 1 >&2 || true
say "try-debian: the second command passed in $((SECONDS - start)) s"
say "try-debian: $suite passes the README's two commands"
