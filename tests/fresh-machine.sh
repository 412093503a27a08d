#!/usr/bin/env bash
# Runs README commands as a newcomer would, each on a fresh minimal Debian 12
# machine of its own: a copy of a pristine debootstrap tree (minbase, with git
# and make only), the proc, dev and devpts file systems bound in, a clone of
# the commit under test, and then the command.
#
#   tests/fresh-machine.sh demo deb        (make fresh-machines does this)
#
# Needs root and debootstrap. The pristine tree is kept in LMFS_FRESH_CACHE
# (default /var/cache/lmfs-fresh) for the next run; it is made from the Debian
# mirror this machine's apt uses. Each machine's output goes to
# build/fresh-<command>.log, shown in full when the command fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
cache=${LMFS_FRESH_CACHE:-/var/cache/lmfs-fresh}
pristine=$cache/bookworm-minbase
mkdir -p "$root/build"

# The first "deb" mirror this machine's apt uses for Debian itself.
mirror() {
  local found
  found=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n 1)
  [ -n "$found" ] || found=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
    awk '{print $2}' | grep -v security | head -n 1)
  echo "${found:-http://deb.debian.org/debian}"
}

if [ ! -e "$pristine/.complete" ]; then
  echo "Making a minimal Debian 12 tree from $(mirror) (kept in $pristine)"
  rm -rf "$pristine.new"
  mkdir -p "$cache"
  debootstrap --variant=minbase --include=git,make,ca-certificates bookworm "$pristine.new" "$(mirror)" \
    > "$root/build/fresh-debootstrap.log" 2>&1 || { cat "$root/build/fresh-debootstrap.log"; exit 1; }
  touch "$pristine.new/.complete"
  rm -rf "$pristine"
  mv "$pristine.new" "$pristine"
fi

status=0
for command in "$@"; do
  machine=$(mktemp -d /var/tmp/lmfs-fresh-XXXXXX)
  cleanup() {
    for mounted in dev/pts dev proc; do umount -l "$machine/root/$mounted" 2>/dev/null || true; done
    rm -rf --one-file-system "$machine"
  }
  trap cleanup EXIT
  cp -a "$pristine" "$machine/root"
  cp /etc/resolv.conf "$machine/root/etc/resolv.conf"
  mount --bind /proc "$machine/root/proc"
  mount --bind /dev "$machine/root/dev"
  mount --bind /dev/pts "$machine/root/dev/pts"
  git clone --quiet --no-local "$root" "$machine/root/root/project"
  git -C "$machine/root/root/project" checkout --quiet --detach "$commit"

  log=$root/build/fresh-$command.log
  start=$SECONDS
  if chroot "$machine/root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
       /bin/bash -c "cd /root/project && make $command" > "$log" 2>&1 < /dev/null; then
    echo "make $command on a fresh machine: passed ($((SECONDS - start)) s)"
  else
    echo "make $command on a fresh machine: FAILED ($((SECONDS - start)) s); its output:"
    cat "$log"
    status=1
  fi
  cleanup
  trap - EXIT
done
exit "$status"
