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

. "$root/tests/debian-tree.sh"
pristine_debian_tree "$pristine" git,make,ca-certificates "$root/build/fresh-debootstrap.log" || exit 1

status=0
for command in "$@"; do
  machine=$(mktemp -d /var/tmp/lmfs-fresh-XXXXXX)
  cleanup() { remove_tree "$machine/root"; rm -rf "$machine"; }
  trap cleanup EXIT
  cp -a "$pristine" "$machine/root"
  cp /etc/resolv.conf "$machine/root/etc/resolv.conf"
  bind_system "$machine/root"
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
