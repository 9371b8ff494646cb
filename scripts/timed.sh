#!/bin/sh
# The stage clock of `make test`:
#   timed.sh LOG NAME COMMAND...  runs COMMAND, prints its wall time and
#                                 adds "NAME SECONDS STATUS" to LOG
#   timed.sh --report LOG         prints every stage's time and their sum
# A failed stage prints the times so far and passes its status on.
set -u

report() {
  echo "Stage times (wall clock, $(nproc 2>/dev/null || echo '?') processors):"
  awk '{ total += $2; printf "  %-14s %3dm%02ds%s\n", $1, $2 / 60, $2 % 60, ($3 == 0 ? "" : "  FAILED") }
       END { printf "  %-14s %3dm%02ds\n", "total", total / 60, total % 60 }' "$1"
}

if [ "$1" = --report ]; then
  report "$2"
  exit 0
fi
log=$1
name=$2
shift 2
start=$(date +%s)
"$@"
status=$?
seconds=$(($(date +%s) - start))
echo "$name $seconds $status" >> "$log"
printf '== %s: %dm%02ds\n' "$name" $((seconds / 60)) $((seconds % 60))
if [ "$status" -ne 0 ]; then
  report "$log"
fi
exit "$status"
