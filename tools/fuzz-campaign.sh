#!/usr/bin/env bash
# A longer fuzzing campaign for before a release: builds the fuzz preset and
# runs every fuzzer for N minutes, one after the other, with its dictionary
# and seed corpus. tools/check.sh keeps its short bounded run; this is the
# long one.
#
#   tools/fuzz-campaign.sh [minutes per fuzzer]     (default: $FUZZ_MINUTES, else 10)
#
# Each campaign keeps its logs and, under crashes/, every input that crashed,
# timed out or ran out of memory in build-fuzz/campaign/<date-time>/<fuzzer>/;
# each such input belongs in the unit tests as a case. The corpus a fuzzer
# grows is kept in build-fuzz/campaign/corpus/<fuzzer>/, where the next
# campaign goes on from it (the seed folders in the tree are only read).
# Ends with one line per fuzzer, clean or FAILED with its executions, and
# exit status 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

minutes=${1:-${FUZZ_MINUTES:-10}}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -eq 0 ]; then
  echo "usage: tools/fuzz-campaign.sh [minutes per fuzzer, a whole number > 0]" >&2
  exit 2
fi
seconds=$((minutes * 60))

cmake --preset fuzz >/dev/null || { echo "fuzz configure failed"; exit 1; }
# One line per fuzzer: name, seed corpus, dictionary (tab-separated).
mapfile -t fuzzers < build-fuzz/fuzzers.txt
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "no fuzzers listed in build-fuzz/fuzzers.txt"; exit 1
fi
targets=()
for f in "${fuzzers[@]}"; do targets+=("${f%%$'\t'*}"); done
cmake --build --preset fuzz --target "${targets[@]}" || { echo "fuzz build failed"; exit 1; }

campaign=$PWD/build-fuzz/campaign
run=$campaign/$(date +%Y%m%d-%H%M%S)
summary=()
failed=0
for f in "${fuzzers[@]}"; do
  IFS=$'\t' read -r name seeds dict <<<"$f"
  binary=$(find build-fuzz -name "$name" -type f -perm -u+x | head -n 1)
  dir=$run/$name
  corpus=$campaign/corpus/$name
  mkdir -p "$corpus" "$dir/crashes"
  dict_arg=()
  [ -n "$dict" ] && dict_arg=("-dict=$dict")
  echo "== $name: $minutes min from $seeds${dict:+ with $(basename "$dict")}"
  # -timeout: one input may take at most 10 s (the reader is bounded; longer
  # is a hang). The grown corpus is the first folder, so new inputs land there.
  "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/" "${dict_arg[@]}" "$corpus" "$seeds" >"$dir/log" 2>&1
  status=$?

  # The last progress line ("#N DONE cov: ... exec/s: ...") and the final
  # statistics say how much was run.
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/log" | tail -n 1)
  execs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+).*/\1/p' "$dir/log" | tail -n 1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: +([0-9]+).*/\1/p' "$dir/log" | tail -n 1)
  [ -n "$done_line" ] && echo "$done_line"
  kept=$(find "$dir/crashes" -type f | sort)
  if [ "$status" -eq 0 ] && [ -z "$kept" ]; then
    summary+=("$name: clean, ${execs:-?} executions (${rate:-?}/s) in $minutes min")
  else
    failed=$((failed + 1))
    summary+=("$name: FAILED (status $status), ${execs:-?} executions; log $dir/log")
    grep -E 'ERROR: |runtime error|SUMMARY' "$dir/log" | head -n 5
    while IFS= read -r k; do [ -n "$k" ] && summary+=("  kept $k"); done <<<"$kept"
  fi
done

echo "== campaign, $minutes min per fuzzer"
printf '%s\n' "${summary[@]}"
[ "$failed" -eq 0 ]
