#!/usr/bin/env bash
# Checks the programs of a .deb with hardening-check (package devscripts):
# every feature it looks for must be found, but for what a Debian 12 build
# cannot have:
# - "Control flow integrity: no": the C library's start files of Debian 12
#   carry no IBT/SHSTK mark, so the linker leaves the mark off the program,
#   although it is compiled with -fcf-protection (every function begins with
#   endbr64);
# - "Fortify Source functions: no, only unprotected functions found": the
#   program is built with _FORTIFY_SOURCE=2, but the compiler proved each of
#   its calls of a fortifiable function safe, so none needed the checked form.
# "Stack clash protection: unknown" is no failure: the program is built with
# -fstack-clash-protection, but hardening-check recognises only the probes of
# variable-sized stack frames, and the programs have fixed-size ones only.
#
#   packaging/check-hardening.sh PACKAGE.deb
set -euo pipefail

deb=${1:?usage: check-hardening.sh PACKAGE.deb}
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# Why each of the lines above is expected, said on the line after it.
explain() {
  sed -e '/Control flow integrity: no, not found!$/a\   expected: the C library start files of Debian 12 carry no IBT/SHSTK mark' \
      -e '/Fortify Source functions: no, only unprotected functions found!$/a\   expected: the compiler proved every fortifiable call safe' \
      -e '/Stack clash protection: unknown, no -fstack-clash-protection instructions found$/a\   expected: the programs have fixed-size stack frames only'
}

status=0
for program in "$unpacked"/usr/bin/*; do
  report=$(hardening-check "$program" || true)
  echo "${report//$unpacked/}" | explain
  missing=$(grep -E ': no' <<<"$report" |
    grep -v -e 'Control flow integrity: no, not found!' \
            -e 'Fortify Source functions: no, only unprotected functions found!' || true)
  if [ -n "$missing" ]; then
    echo "missing: $missing"
    status=1
  fi
done
[ "$status" != 0 ] ||
  echo "Hardening as expected: what is marked expected, a Debian 12 build cannot have."
exit "$status"
