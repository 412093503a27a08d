# Sourced by the tests that run on Debian 12 trees of their own
# (tests/fresh-machine.sh, tests/ansible/run-ansible-test.sh).

# The first "deb" mirror this machine's apt uses for Debian itself.
debian_mirror() {
  local found
  found=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n 1)
  [ -n "$found" ] || found=$(grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
    awk '{print $2}' | grep -v security | head -n 1)
  echo "${found:-http://deb.debian.org/debian}"
}

# Makes a pristine minimal Debian 12 tree at $1 (debootstrap, minbase) with
# the packages $2 (comma-separated) besides, unless one is there already;
# its log goes to $3, shown when it fails.
pristine_debian_tree() {
  local tree=$1 include=$2 log=$3
  [ -e "$tree/.complete" ] && return 0
  echo "Making a minimal Debian 12 tree from $(debian_mirror) (kept in $tree)"
  rm -rf "$tree.new"
  mkdir -p "$(dirname "$tree")"
  debootstrap --variant=minbase --include="$include" bookworm "$tree.new" "$(debian_mirror)" > "$log" 2>&1 ||
    { cat "$log"; return 1; }
  touch "$tree.new/.complete"
  rm -rf "$tree"
  mv "$tree.new" "$tree"
}

# Binds the system's proc, dev and devpts into the tree $1.
bind_system() {
  mount --bind /proc "$1/proc" && mount --bind /dev "$1/dev" && mount --bind /dev/pts "$1/dev/pts"
}

# Undoes bind_system and removes the tree $1.
remove_tree() {
  for mounted in dev/pts dev proc; do umount -l "$1/$mounted" 2>/dev/null || true; done
  rm -rf --one-file-system "$1"
}
