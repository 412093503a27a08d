#!/usr/bin/env bash
# Runs README commands as a newcomer would, each on a fresh minimal Debian 12
# machine of its own: a copy of a pristine debootstrap tree (minbase, with git
# and make only), the proc, dev and devpts file systems bound in, a clone of
# the commit under test in /root (which only root may enter), and then the
# command:
#
#   demo, deb, test     make demo, make deb, make test, as root
#   install             the README's install block as root, without sudo
#   install-as-user     the same as an ordinary user with sudo, from a clone
#                       in the user's home
#
#   tests/fresh-machine.sh demo deb test install install-as-user
#                                          (make fresh-machines does this)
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

  # The README's install block, then the installed programs answer.
  install_block='make install && make deb && make install-deb &&
    /usr/local/bin/lumora-monitor-file-check --version && lumora-monitor-file-check --version &&
    /usr/local/bin/lumora-monitor-file-pack --version && lumora-monitor-file-pack --version &&
    dpkg -s lumora-monitor-file-setting > /dev/null'
  case $command in
    install) script="cd /root/project && $install_block" ;;
    install-as-user)
      script="apt-get update -qq && apt-get install -y -qq sudo > /dev/null &&
        useradd -m newcomer && echo 'newcomer ALL=(ALL) NOPASSWD:ALL' > /etc/sudoers.d/newcomer &&
        git clone --quiet /root/project /home/newcomer/project && chown -R newcomer: /home/newcomer/project &&
        runuser -u newcomer -- /bin/bash -c 'cd /home/newcomer/project && $install_block'" ;;
    *) script="cd /root/project && make $command" ;;
  esac
  log=$root/build/fresh-$command.log
  start=$SECONDS
  if chroot "$machine/root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
       /bin/bash -c "$script" > "$log" 2>&1 < /dev/null; then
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
