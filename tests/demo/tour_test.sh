#!/usr/bin/env bash
# Runs scripts/demo --tour on this build's programs and judges what it leaves in the demo folder: the logs of the
# two checked databases shrunk and every other one as it was, two full backup files on the stand-in's disk, and a
# picture of the window after each step.
# usage: tour_test.sh SOURCE_DIR DEMO_DIR PROGRAMS_DIR
set -uo pipefail
source=$1 demo=$2 programs=$3
. "$(dirname "$0")/common.sh"

output=$(QUORVEL_DEMO_DIR=$demo QUORVEL_DEMO_PROGRAMS=$programs "$source/scripts/demo" --tour 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "scripts/demo --tour ended with $status"
[ "${output##*$'\n'}" = "demo: summary: $demo/tour/summary.md" ] || fail "the last line does not name the summary"
grep -qF "demo: pictures of the window: $demo/tour/1-list.png" <<<"$(tail -n 2 <<<"$output")" ||
  fail "the last lines do not name the pictures"

summary=$demo/tour/summary.md
[ -f "$summary" ] || { fail "no summary"; exit 1; }
# The database table: | name | checked | recovery before | recovery after | log before | log after |
rows=$(awk -F'|' 'function trim(s) { gsub(/^ +| +$/, "", s); return s }
  /^\| database \|/ { table = 1; next }
  table && /^\|---/ { next }
  table && /^\|/ { print trim($2) "\t" trim($3) "\t" trim($4) "\t" trim($5) "\t" trim($6) "\t" trim($7) }
  table && !/^\|/ { table = 0 }' "$summary")
[ "$(echo "$rows" | grep -c .)" -ge 10 ] || fail "the summary lists $(echo "$rows" | grep -c .) databases, not the seed's ten"
checked=0
while IFS=$'\t' read -r name mark before_model after_model before_log after_log; do
  [ -n "$name" ] || continue
  before_mb=${before_log% MB} after_mb=${after_log% MB}
  if [ "$mark" = yes ]; then
    checked=$((checked + 1))
    [ "$after_model" = FULL ] || fail "$name: recovery $after_model after the cleanup, not FULL"
    awk -v b="$before_mb" -v a="$after_mb" 'BEGIN { exit !(a < b / 10) }' ||
      fail "$name: the log did not shrink visibly ($before_log to $after_log)"
  else
    [ "$before_model" = "$after_model" ] && [ "$before_log" = "$after_log" ] ||
      fail "$name was not checked but changed: $before_model $before_log to $after_model $after_log"
  fi
done <<<"$rows"
[ "$checked" -eq 2 ] || fail "$checked databases checked, not two"
grep -qx 'Checked: Sales, 销售数据' "$summary" || fail "the summary does not say which databases were checked"

grep -qx 'Backup files written: 2' "$summary" || fail "the summary does not list two backup files"
for name in Sales 销售数据; do
  line=$(grep -E "^- D:\\\\SQLBAK\\\\${name}[0-9]{14}_FULL\.bak \([0-9]+ bytes, " "$summary" || true)
  [ -n "$line" ] || { fail "no full backup file of $name in the summary"; continue; }
  file=${line##*bytes, }
  file=${file%)}
  [ -s "$file" ] || fail "the backup file $file is not on the stand-in's disk"
  [[ $file == "$demo/tour/server/disks/D/SQLBAK/"* ]] || fail "$file is not in the demo's D:\\SQLBAK"
done

for picture in 1-list 2-checked 3-clean 4-backup; do
  size=$(png_size "$demo/tour/$picture.png")
  [ "$size" = '643 x 430' ] || fail "$picture.png: $size, not a picture of the 643 x 430 window"
done
# Each step changes what the window shows: the list fills, check marks appear, a message box stands over it.
previous=
for picture in 1-list 2-checked 3-clean 4-backup; do
  file=$demo/tour/$picture.png
  colours=$(identify -format '%k' "$file" 2>/dev/null || echo 0)
  [ "$colours" -gt 16 ] || fail "$picture.png has $colours colours: an empty picture"
  if [ -n "$previous" ]; then
    changed=$(compare -metric AE "$previous" "$file" null: 2>&1 || true)
    [ "${changed%% *}" != 0 ] || fail "$picture.png shows the same as $(basename "$previous")"
  fi
  previous=$file
done

expect_nothing_left "$demo" "$programs"
[ "$failures" -eq 0 ] || exit 1
echo "the tour walked the window: logs shrunk, two backup files, four pictures"
