#!/usr/bin/env bash
# The collection lumora.monitor_files on a real Ansible engine with seven
# managed hosts, each a Debian 12 tree of its own reached through its own
# sshd on a loopback port, in different starting states:
#
#   ws1  Lumora 8.2.1 installed, no profile store yet
#   ws2  older models (HQ270P at ProfileVersion 2, HQ240 at 5)
#   ws3  up to date (HQ270P at 3, HQ240 at 5)
#   ws4  older models, and a broken package (a monitor file changed on the way)
#   ws5  older models, and Tessaro Hub 3.0.7 installed as well (/opt/tessaro),
#        whose models hold no montype.xml: every run installs them again
#   ws6  older models, and Tessaro Hub in the same install location as Lumora
#   ws7  older models, HQ270P's folder immutable (chattr -R +i); left out,
#        saying so, where the file system of the test's trees cannot do that
#
# The example package goes to all of them with the role deploy. Shown:
# check mode (with --diff) reports, host by host, exactly what the real run
# then does (changed, ok or failed, and the same diff), and the diff's after
# is what the stores hold afterwards, read back on the host; a second run is
# ok wherever the first succeeded, in check mode and for real; the broken and
# the immutable hosts fail with the cause while the others succeed; the hosts
# run in parallel (the times of one host and of three); the info module reads
# the stores; ansible-doc shows the modules; ansible-test sanity passes, with
# the tests Debian's tools can run. Nothing reaches beyond this machine.
#
#   tests/ansible/run-ansible-test.sh BUILD_FOLDER     (make test-ansible)
#
# Needs root (chroot, bind mounts). The pristine managed-host tree is kept in
# LMFS_ANSIBLE_CACHE (default /var/cache/lmfs-ansible); the hosts' sshd
# listen on the loopback ports from LMFS_ANSIBLE_PORT on (default 2231).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run-ansible-test.sh BUILD_FOLDER}" && pwd)
deb=$(ls "$build"/lumora-monitor-file-setting_*.deb 2>/dev/null | head -n 1)
package=$build/examples/example-package
[ -n "$deb" ] && [ -d "$package" ] || { echo "run-ansible-test.sh: build the .deb and the example package first"; exit 1; }
if [ "$(id -u)" != 0 ]; then
  echo "run-ansible-test.sh: skipped, it needs root (chroot, mounts)"
  exit 0
fi
. "$root/tests/debian-tree.sh"

cache=${LMFS_ANSIBLE_CACHE:-/var/cache/lmfs-ansible}
pristine=$cache/bookworm-managed
work=$(mktemp -d /var/tmp/lmfs-ansible-XXXXXX)
hosts=(ws1 ws2 ws3 ws4 ws5 ws6)
failures=0
# The model folder that ws7 holds immutable.
immutable_folder="/opt/lumora/Profile/HALVOR ONA/HQ270P"
immutable=
# chattr +i needs a file system that keeps the attribute (ext4, xfs, btrfs).
if touch "$work/attribute-probe" && chattr +i "$work/attribute-probe" 2> /dev/null; then
  chattr -i "$work/attribute-probe"
  hosts+=(ws7)
  immutable=ws7
else
  echo "ansible: ws7 (an immutable model folder) left out: chattr +i does not work in $work"
fi
rm -f "$work/attribute-probe"

# Ends every process that runs in the tree $1: its sshd and the sessions
# that the engine keeps open to it.
end_processes_in() {
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$1" ] && kill "${pid#/proc/}" 2>/dev/null
  done
}

cleanup() {
  for host in "${hosts[@]}"; do
    [ -d "$work/$host" ] || continue
    end_processes_in "$work/$host"
    [ "$host" != "$immutable" ] || chattr -R -i "$work/$host$immutable_folder" 2> /dev/null
    remove_tree "$work/$host"
  done
  rm -rf "$work"
}
trap cleanup EXIT
[ -z "${LMFS_ANSIBLE_KEEP:-}" ] || trap - EXIT

fail() {
  echo "  FAILED: $*"
  failures=$((failures + 1))
}

# --- The managed hosts ------------------------------------------------------
# python3 and python3-apt for Ansible's modules, sshd, and what the tool's
# package depends on, so that installing it needs no network.
pristine_debian_tree "$pristine" \
  openssh-server,python3,python3-apt,libxml2,libzip4,libnettle8,zlib1g,libstdc++6,libgcc-s1 "$work/debootstrap.log" ||
  exit 1
ssh-keygen -q -t ed25519 -N "" -f "$work/key"

# The store of the demo installation, as the product installed it.
old_store() {
  mkdir -p "$1/opt/lumora"
  cp -r "$root/examples/demo-installation/Profile" "$1/opt/lumora/"
}

# Tessaro Hub 3.0.7 installed in $2 of the tree $1.
second_product() {
  printf 'InstalledProductName=Tessaro Hub\nInstallLocation=%s\nVersionString=3.0.7\n' "$2" \
    > "$1/var/lib/lumora/product-records/{A07F4E62-9D18-4B3C-8E5A-2C96F1B07D84}.record"
}

first_port=${LMFS_ANSIBLE_PORT:-2231}
port=$first_port
for host in "${hosts[@]}"; do
  tree=$work/$host
  cp -a "$pristine" "$tree"
  bind_system "$tree"
  mkdir -p "$tree/root/.ssh" "$tree/run/sshd" "$tree/var/lib/lumora/product-records" "$tree/opt/lumora"
  cp "$work/key.pub" "$tree/root/.ssh/authorized_keys"
  chmod 700 "$tree/root/.ssh"
  printf 'InstalledProductName=Lumora\nInstallLocation=/opt/lumora/\nVersionString=8.2.1\n' \
    > "$tree/var/lib/lumora/product-records/{5B2C7D90-3E41-4A8F-9C06-71D4E2A8B3F5}.record"
  case $host in
    ws2 | ws4) old_store "$tree" ;;
    ws3)
      old_store "$tree"
      sed -i 's|<ProfileVersion>2</ProfileVersion>|<ProfileVersion>3</ProfileVersion>|' \
        "$tree/opt/lumora/Profile/HALVOR ONA/HQ270P/montype.xml" ;;
    ws5)
      old_store "$tree"
      mkdir -p "$tree/opt/tessaro"
      second_product "$tree" /opt/tessaro/ ;;
    ws6)
      old_store "$tree"
      second_product "$tree" /opt/lumora/ ;;
    ws7)
      old_store "$tree"
      chattr -R +i "$tree$immutable_folder" ;;
  esac
  chroot "$tree" ssh-keygen -A > /dev/null
  chroot "$tree" /usr/sbin/sshd -p "$port" -o ListenAddress=127.0.0.1 -o UsePAM=no \
    -o PermitRootLogin=prohibit-password -o PidFile=/run/sshd.pid -E /var/log/sshd.log ||
    { fail "$host: sshd does not start"; exit 1; }
  port=$((port + 1))
done

# ws4's package: HQ-Pro.lmf changed on the way, so its checksum no longer holds.
cp -r "$package" "$work/broken-package"
printf 'X' | dd of="$work/broken-package/HQ-Pro.lmf" bs=1 seek=60 conv=notrunc status=none

{
  echo "[workstations]"
  port=$first_port
  for host in "${hosts[@]}"; do
    echo "$host ansible_port=$port$([ $host != ws4 ] || echo " lumora_monitor_files_package=$work/broken-package")"
    port=$((port + 1))
  done
} > "$work/inventory.ini"
cat >> "$work/inventory.ini" <<INVENTORY

[workstations:vars]
ansible_host=127.0.0.1
ansible_user=root
ansible_ssh_private_key_file=$work/key
ansible_ssh_common_args='-o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR'
ansible_python_interpreter=/usr/bin/python3
lumora_monitor_files_deb=$deb
lumora_monitor_files_package=$package
INVENTORY

mkdir -p "$work/collections/ansible_collections/lumora" "$work/tmp"
ln -s "$root/ansible" "$work/collections/ansible_collections/lumora/monitor_files"
export ANSIBLE_COLLECTIONS_PATH=$work/collections
export ANSIBLE_LOCAL_TEMP=$work/tmp
export ANSIBLE_CALLBACK_PLUGINS=$here/callbacks
export ANSIBLE_STDOUT_CALLBACK=record
export ANSIBLE_FORKS=8
export ANSIBLE_HOST_KEY_CHECKING=False
# Connections kept open belong to this run's hosts alone.
export ANSIBLE_SSH_CONTROL_PATH_DIR=$work/control
export ANSIBLE_NOCOLOR=1

# Runs a playbook as $1 (its JSON in $work/$1.json, its time in seconds in
# $work/$1.seconds); the rest are ansible-playbook's arguments.
play() {
  local name=$1
  shift
  local start
  start=$(date +%s.%N)
  ansible-playbook -i "$work/inventory.ini" "$@" > "$work/$name.json" 2> "$work/$name.err"
  awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { print end - start }' > "$work/$name.seconds"
}
# The median time of the runs $1-1, $1-2 and $1-3.
seconds() { cat "$work/$1"-[123].seconds | sort -g | sed -n 2p | xargs printf '%.2f'; }
expect() { "$here/results.py" expect "$work/$1.json" "${@:2}" || fail "$1"; }
# The diff's after of each host $2... in the run $1 is what the host's stores
# hold now, read back with lumora-monitor-file-check --installed.
on_disk() {
  local host
  for host in "${@:2}"; do
    chroot "$work/$host" lumora-monitor-file-check --installed --json > "$work/$host.installed.json" ||
      fail "$host: the stores cannot be listed"
    "$here/results.py" disk "$work/$1.json" "$host" "$work/$host.installed.json" ||
      fail "$1: the diff is not what $host holds"
  done
}

# --- The runs ---------------------------------------------------------------
# Before the tool and the package are on the hosts, check mode cannot check
# the package: it skips the apply task and says why, and changes nothing.
play first-check "$here/site.yml" --check
expect first-check ws1=skipped ws2=skipped ws3=skipped ws4=skipped ws5=skipped ws6=skipped ${immutable:+ws7=skipped}
grep -q '^ "failures": 0' "$work/first-check.json" || fail "check mode on hosts without the tool failed"
chroot "$work/ws1" sh -c 'command -v LumoraMonitorFileSetting || ls /var/tmp/lumora-monitor-package' 2>/dev/null &&
  fail "check mode changed ws1"

play prepare "$here/site.yml" --tags lumora_install,lumora_copy
grep -q '^ "failures": 0' "$work/prepare.json" ||
  { fail "the .deb and the package did not reach every host"; tail -c 3000 "$work/prepare.json" "$work/prepare.err"; }

play check "$here/site.yml" --tags lumora_apply --check --diff
expect check ws1=changed ws2=changed ws3=ok ws4=failed:monitor-file-checksum-wrong ws5=changed ws6=changed \
  ${immutable:+"ws7=failed:$immutable_folder"}

# The engine runs the hosts in parallel: one host, then three, each timed
# three times, the stores put back as they were after each real run.
starting_states() {
  rm -rf "$work/ws1/opt/lumora/Profile" "$work/ws2/opt/lumora/Profile"
  old_store "$work/ws2"
}
for round in 1 2 3; do
  play "check-one-$round" "$here/site.yml" --tags lumora_apply --check --limit ws1
  play "check-three-$round" "$here/site.yml" --tags lumora_apply --check --limit ws1,ws2,ws3
  play "real-one-$round" "$here/site.yml" --tags lumora_apply --limit ws1
  starting_states
  play "real-three-$round" "$here/site.yml" --tags lumora_apply --diff --limit ws1,ws2,ws3
  expect "real-three-$round" ws1=changed ws2=changed ws3=ok
  "$here/results.py" compare "$work/check.json" "$work/real-three-$round.json" ws1 ws2 ws3 ||
    fail "check mode and the real run disagree"
  [ $round = 3 ] || starting_states
done
on_disk real-three-3 ws1 ws2 ws3
# The hosts in the other states, once for real.
others=(ws4 ws5 ws6 $immutable)
play real-others "$here/site.yml" --tags lumora_apply --diff --limit "$(IFS=,; echo "${others[*]}")"
"$here/results.py" compare "$work/check.json" "$work/real-others.json" "${others[@]}" ||
  fail "check mode and the real run disagree on the hosts in the other states"
expect real-others "ws4=failed:HQ-Pro.lmf" ws5=changed ws6=changed ${immutable:+"ws7=failed:$immutable_folder"}
on_disk real-others ws5 ws6

# The second run: ok wherever the first succeeded, in check mode as for real.
play check-again "$here/site.yml" --tags lumora_apply --check --diff
play again "$here/site.yml" --tags lumora_apply --diff
expect again ws1=ok ws2=ok ws3=ok ws4=failed ws5=ok ws6=ok ${immutable:+"ws7=failed:$immutable_folder"}
"$here/results.py" compare "$work/check-again.json" "$work/again.json" "${hosts[@]}" ||
  fail "check mode and the real run disagree on the second run"
on_disk again ws1 ws2 ws3 ws5 ws6

play typo "$here/typo.yml" --limit ws1
expect typo "ws1=failed:/var/tmp/lumora-monitor-pakcage is not an existing folder"

play info "$here/info.yml"
grep -q '^ "failures": 0' "$work/info.json" || fail "the info module failed"
for host in ws1 ws2 ws3; do
  grep -q '"name": "HQ270P", "profileVersion": 3' <(chroot "$work/$host" lumora-monitor-file-check --installed --json) ||
    fail "$host does not hold HQ270P at ProfileVersion 3"
done
grep -q '"profileVersion": 3' "$work/info.json" || fail "the info module does not report HQ270P"

for module in monitor_package monitor_store_info; do
  ansible-doc "lumora.monitor_files.$module" > "$work/doc.txt" 2>&1 && grep -q "OPTIONS" "$work/doc.txt" ||
    fail "ansible-doc does not show $module"
done

# --- ansible-test sanity, with what Debian provides -------------------------
# PyPI is not reachable: the sanity tests that install their requirements
# from it are left out, and pycodestyle and yamllint from Debian run instead
# of those two.
sanity=$work/sanity/ansible_collections/lumora/monitor_files
mkdir -p "$(dirname "$sanity")"
cp -r "$root/ansible" "$sanity"
(cd "$sanity" && git init -q . && ansible-test sanity --local --python 3.11 \
  --skip-test ansible-doc --skip-test import --skip-test pep8 --skip-test pylint --skip-test runtime-metadata \
  --skip-test validate-modules --skip-test yamllint > "$work/sanity.log" 2>&1) ||
  { fail "ansible-test sanity"; cat "$work/sanity.log"; }
ran=$(grep -o 'Running sanity test "[a-z0-9-]*"' "$work/sanity.log" | cut -d'"' -f2 | tr '\n' ' ')
# With ansible-test's own settings for its pep8 test.
/usr/bin/python3 -m pycodestyle --max-line-length 160 --ignore E402,W503,W504,E741 "$root/ansible/plugins" "$here" \
  > "$work/pycodestyle.log" ||
  { fail "pycodestyle"; cat "$work/pycodestyle.log"; }
yamllint -d relaxed "$root/ansible" "$here"/*.yml > "$work/yamllint.log" || { fail "yamllint"; cat "$work/yamllint.log"; }

echo "ansible: ${#hosts[@]} hosts; check mode agreed with the real run on each, the diffs with the disk;" \
  "the second run was ok but for the broken and the immutable host" | fold -s -w 100
echo "ansible: times, medians of 3, forks $ANSIBLE_FORKS:"
echo "  check mode: 1 host $(seconds check-one) s, 3 hosts $(seconds check-three) s"
echo "  real run:   1 host $(seconds real-one) s, 3 hosts $(seconds real-three) s"
echo "ansible-test sanity ran: $ran; and pycodestyle, yamllint" | fold -s -w 100
if [ $failures -gt 0 ]; then
  for name in check real-three-3 real-others again; do echo "== $name"; tail -c 4000 "$work/$name.json"; done
  echo "$failures failures"
  exit 1
fi
