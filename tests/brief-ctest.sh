#!/usr/bin/env bash
# Runs ctest with the given arguments and shows its report in a form that
# reads on an 80-column terminal: a progress count instead of a padded line
# per test, each failing test in full (its name, then its output), and
# ctest's summary. Off a terminal (a pipe, a log) the progress count shows
# every 50 tests, each on a line of its own, and no line is longer than 100
# columns: longer ones are folded (never inside a UTF-8 character). Exits
# with ctest's status.
#
#   tests/brief-ctest.sh --preset release -j 2
set -uo pipefail

if [ -t 1 ]; then every=1; ending=$'\r'; else every=50; ending=$'\n'; fi

ctest --output-on-failure "$@" 2>&1 | LC_ALL=C awk -v every="$every" -v ending="$ending" '
  # Prints a line, folded to 100 bytes (so 100 columns at most) off a
  # terminal, cutting before a UTF-8 continuation byte, never after it.
  function emit(line,   cut) {
    if (ending == "\r") { print line; return }
    gsub(/\t/, "        ", line)
    while (length(line) > 100) {
      cut = 100
      while (cut > 1 && substr(line, cut + 1, 1) ~ /^[\200-\277]/) cut--
      print substr(line, 1, cut)
      line = "  " substr(line, cut + 1)
    }
    print line
  }
  # "  12/384 Test  #57: Name ....   Passed    0.01 sec"
  match($0, /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /) {
    split($1, count, "/")
    line = substr($0, RLENGTH + 1)
    if (line ~ /\.+ +(Passed|Not Run|\*\*\*Skipped)/ || line ~ / Skipped /) {
      showing = 0
      if (count[1] % every == 0 || count[1] == count[2]) printf "  %d/%d tests run%s", count[1], count[2], ending
      next
    }
    name = line
    sub(/ +\.+.*$/, "", name)
    sub(/ +#.*$/, "", name)
    result = line
    sub(/^.*\.+ */, "", result)
    sub(/^\*+/, "", result)
    time = result
    sub(/^[^0-9]*/, "", time)
    sub(/ *[0-9.]+ sec$/, "", result)
    if (ending == "\r") printf "\n"
    printf "\n"
    emit(result " (" time "): " name)
    showing = 1
    next
  }
  /^ +Start +[0-9]+: / { showing = 0; next }
  /^Test project / { next }
  /^[0-9]+% tests passed/ { showing = 0; summary = 1; if (ending == "\r") printf "\n"; printf "\n" }
  summary { sub(/ +#.*$/, ""); emit($0); next }
  showing { emit($0) }
'
