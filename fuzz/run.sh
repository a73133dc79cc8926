#!/bin/bash
# Runs fuzz targets built by `make fuzz`, each for a number of seconds from
# its seeds, at most three at a time (one process each: the machine is
# shared). Findings go to build/fuzz/fuzz/findings/<target>/.
#   fuzz/run.sh [seconds] [target ...]     (default 180 s, every target)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/fuzz/fuzz
seconds=${1:-180}
[ $# -gt 0 ] && shift
targets=${*:-chunks archive csv xml sixteen targa resources store descriptions scripts fonts sprites level sound film plist rtf package elements sequences mobile pathgraph bonus kinds npc pris paths target sound_save ai_save soldier_save civilian_save}
run() {
  t=$1
  mkdir -p "$bin/corpus/$t" "$bin/findings/$t"
  # rss_limit: a reader that takes more than 512 MB for a small file is a finding.
  rc=0
  ASAN_OPTIONS=detect_leaks=1 "$bin/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=512 -max_len=65536 \
    -timeout=10 -close_fd_mask=2 -artifact_prefix="$bin/findings/$t/" \
    "$bin/corpus/$t" "$bin/seeds/$t" > "$bin/findings/$t.log" 2>&1 || rc=$?
  echo "$t: exit $rc ($(grep -c 'ERROR\|SUMMARY' "$bin/findings/$t.log" || true) error lines) $(tail -n 1 "$bin/findings/$t.log")"
}
running=0
for t in $targets; do
  run "$t" &
  running=$((running + 1))
  if [ "$running" -ge 3 ]; then wait -n || true; running=$((running - 1)); fi
done
wait
