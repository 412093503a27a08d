#!/usr/bin/env bash
# The replacement of model folders on every file system a store may live on,
# with the built tool and check as a user runs them:
#
#   ext4, xfs, btrfs (loop devices), tmpfs, exFAT and FAT through FUSE, and an
#   overlay whose lower layer holds the old store (as a container image whose
#   product an earlier layer installed), mounted without redirect_dir.
#
# On each: the check's prediction, then a run that replaces every model and
# puts a new one beside them (nothing transient left, no lock file); then, for every renameat2, unlinkat and mkdirat
# the run makes, a run killed right at that call, followed by the check and a
# run that must agree and converge to every model new, nothing transient left.
# A file system the kernel or FUSE cannot mount here is skipped with a word.
#
#   tests/filesystems/run-matrix.sh BUILD_FOLDER [FILE_SYSTEM...]
#
# Needs root, strace, and the file systems' tools (make test-filesystems
# installs them).
set -uo pipefail

build=$(cd "${1:?usage: run-matrix.sh BUILD_FOLDER [FILE_SYSTEM...]}" && pwd)
shift
systems=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(ext4 xfs btrfs tmpfs exfat-fuse fat-fuse overlay)
tool=$build/app/LumoraMonitorFileSetting
check=$build/tools/check/lumora-monitor-file-check
if [ "$(id -u)" != 0 ]; then
  echo "run-matrix.sh: skipped, it needs root (loop devices, mounts)"
  exit 0
fi

work=$(mktemp -d /var/tmp/lmfs-filesystems-XXXXXX)
mnt=$work/mnt
mkdir -p "$mnt" "$work/records"
failures=0
mounted=()
loopdev=

cleanup() {
  for point in "${mounted[@]}"; do umount -l "$point" 2>/dev/null || fusermount -u "$point" 2>/dev/null; done
  [ -z "$loopdev" ] || losetup -d "$loopdev" 2>/dev/null
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

fail() {
  echo "  FAILED: $*"
  failures=$((failures + 1))
}

# The package: three models at version 2, each with two files; the store
# holds A and B at version 1, C is new to it.
package_source=$work/package-source
mkdir -p "$package_source/P"
for model in A B C; do
  mkdir -p "$package_source/P/$model"
  echo "<M><ProfileVersion>2</ProfileVersion></M>" > "$package_source/P/$model/montype.xml"
  echo "$model calibration, second edition" > "$package_source/P/$model/CALDEF.xml"
done
(cd "$package_source/P" && python3 -c "
import zipfile, os
with zipfile.ZipFile('../P.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for model in ('A', 'B', 'C'):
        for name in sorted(os.listdir(model)): z.write(model + '/' + name)")
"$build/tools/wrap-monitor-file" "$package_source/P.zip" "$package_source/P.lmf"
cat > "$package_source/LumoraMonitorFileInfo.xml" <<'XML'
<r><profile name="P" src="P.lmf"/><model name="A" version="2" profile="P"/><model name="B" version="2" profile="P"/><model name="C" version="2" profile="P"/></r>
XML

# The old store: both models at version 1, with a file the new ones lack.
write_old_store() {
  local store="$1/Profile/HALVOR ONA"
  for model in A B; do
    mkdir -p "$store/$model"
    echo "<M><ProfileVersion>1</ProfileVersion></M>" > "$store/$model/montype.xml"
    echo "$model calibration, first edition" > "$store/$model/CALDEF.xml"
    echo "only in the old profile" > "$store/$model/notes.txt"
  done
}

# Mounts a fresh file system of kind $1 at $mnt with the old store in
# $mnt/lumora; false when it cannot be mounted here.
mount_fresh() {
  local kind=$1 image=$work/image
  rm -f "$image"
  case $kind in
    ext4) truncate -s 64M "$image" && mkfs.ext4 -q "$image" && mount -o loop "$image" "$mnt" ;;
    xfs) truncate -s 320M "$image" && mkfs.xfs -q "$image" && mount -o loop "$image" "$mnt" ;;
    btrfs) truncate -s 256M "$image" && mkfs.btrfs -q "$image" >/dev/null && mount -o loop "$image" "$mnt" ;;
    tmpfs) mount -t tmpfs tmpfs "$mnt" ;;
    exfat-fuse)  # exfat-fuse takes a block device only
      truncate -s 64M "$image" && mkfs.exfat "$image" >/dev/null && loopdev=$(losetup -f --show "$image") &&
        mount.exfat-fuse "$loopdev" "$mnt" ;;
    fat-fuse) truncate -s 64M "$image" && mkfs.vfat "$image" >/dev/null && fusefat -o rw+ "$image" "$mnt" ;;
    overlay)
      rm -rf "$work/layers" && mkdir -p "$work/layers/lower" "$work/layers/upper" "$work/layers/work" &&
        write_old_store "$work/layers/lower/lumora" &&
        mount -t overlay overlay \
          -o "lowerdir=$work/layers/lower,upperdir=$work/layers/upper,workdir=$work/layers/work,redirect_dir=off" \
          "$mnt" ;;
    *) return 1 ;;
  esac || return 1
  mounted=("$mnt")
  [ "$kind" = overlay ] || write_old_store "$mnt/lumora"
}

unmount() {
  umount "$mnt" 2>/dev/null || fusermount -u "$mnt" 2>/dev/null || umount -l "$mnt"
  mounted=()
  if [ -n "$loopdev" ]; then losetup -d "$loopdev"; loopdev=; fi
}

fresh_package() {
  rm -rf "$work/package"
  cp -r "$package_source" "$work/package"
  rm -rf "$work/package/P" "$work/package/P.zip"
}

# The store holds every model new and nothing else, and the install
# location no lock file.
store_is_new() {
  local store="$mnt/lumora/Profile/HALVOR ONA" names
  names=$(cd "$store" && ls -A | LC_ALL=C sort | tr '\n' ' ')
  [ "$names" = "A B C " ] || { echo "store holds: $names"; return 1; }
  [ ! -e "$mnt/lumora/.lumora-monitor-file-setting.lock" ] || { echo "a lock file is left"; return 1; }
  for model in A B C; do
    diff -r "$package_source/P/$model" "$store/$model" > /dev/null || { echo "$model is not the new one"; return 1; }
  done
}

run_in_package() {
  (cd "$work/package" && env -i PATH=/usr/bin:/bin LUMORA_PRODUCT_RECORDS="$work/records" "$@")
}

for kind in "${systems[@]}"; do
  start=$SECONDS
  if ! mount_fresh "$kind" > "$work/mount.log" 2>&1; then
    echo "$kind: skipped, it cannot be mounted here ($(head -c 200 "$work/mount.log" | tr '\n' ' '))"
    unmount 2>/dev/null
    continue
  fi
  mkdir -p "$mnt/lumora"
  printf 'InstalledProductName=Lumora\nInstallLocation=%s/lumora/\nVersionString=8.2.1\n' "$mnt" \
    > "$work/records/{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record"
  fresh_package

  # The check says what the run will meet, and the run does it.
  report=$(run_in_package "$check" --json)
  status=$?
  [ $status = 0 ] || fail "$kind: the check predicts exit status $status"
  path="an exchange of names"
  grep -q '"model-replaced-by-renames"' <<<"$report" && path="two renames"
  grep -q '"model-replaced-by-content"' <<<"$report" && path="content"
  run_in_package "$tool" /q
  status=$?
  [ $status = 0 ] || fail "$kind: the run ended with $status"
  store_is_new || fail "$kind: the run did not replace every model"

  # A kill at every mutating call, then the check and a run that converge.
  kills=0
  for call in renameat2 unlinkat mkdirat; do
    for ((n = 1; n < 200; n++)); do
      unmount; mount_fresh "$kind" > /dev/null 2>&1 || { fail "$kind: cannot be mounted again"; break; }
      fresh_package
      # (The shell's own "Killed" notice of each kill is not shown.)
      { run_in_package strace -f -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$n" "$tool" /q; } \
        2> /dev/null
      status=$?
      if [ $status = 0 ]; then break; fi  # no such call left: the run went through
      kills=$((kills + 1))
      rm -rf "$work/package/P"           # the staging folder the killed run left, as its user would
      run_in_package "$check" > "$work/check.txt"
      checked=$?
      run_in_package "$tool" /q
      status=$?
      [ $status = 0 ] || fail "$kind: after a kill at $call #$n the next run ended with $status"
      [ $checked = $((status == 0 ? 0 : 1)) ] || fail "$kind: after a kill at $call #$n the check said $checked"
      store_is_new > "$work/store.txt" || fail "$kind: after a kill at $call #$n: $(cat "$work/store.txt")"
    done
  done
  unmount
  echo "$kind: the check foresaw, and the run took, a replacement by $path; $kills kills, each followed" \
    "by a check that agreed and a run that converged ($((SECONDS - start)) s)"
done

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
