#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs the whole test suite: the optimised
# build, the AddressSanitizer + UndefinedBehaviorSanitizer build, and a bounded
# run of every fuzzer. Tests that need a display each get a private Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1
unset DISPLAY
fuzz_seconds=${FUZZ_SECONDS:-60}
passed=0
failed=0

count_ctest() {  # adds the counts of a ctest log to the totals
  local line total bad
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

for preset in default asan; do
  echo "== $preset build"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; then
    echo "== $preset tests"
    log=$(mktemp)
    ctest --preset "$preset" 2>&1 | tee "$log"
    count_ctest "$log"
    rm -f "$log"
  else
    echo "$preset build failed"
    failed=$((failed + 1))
  fi
done

echo "== fuzzers, ${fuzz_seconds} s each"
if cmake --preset fuzz >/dev/null; then
  # One line per fuzzer: name, seed corpus, dictionary (tab-separated).
  mapfile -t fuzzers < build-fuzz/fuzzers.txt
  targets=()
  for f in "${fuzzers[@]}"; do targets+=("${f%%$'\t'*}"); done
  if [ ${#targets[@]} -gt 0 ] && cmake --build --preset fuzz --target "${targets[@]}"; then
    for f in "${fuzzers[@]}"; do
      IFS=$'\t' read -r name seeds dict <<<"$f"
      dict_arg=()
      [ -n "$dict" ] && dict_arg=("-dict=$dict")
      work=$(mktemp -d)
      if (cd build-fuzz && "./$(find . -name "$name" -type f -perm -u+x | head -n 1)" \
            -max_total_time="$fuzz_seconds" -print_final_stats=0 "${dict_arg[@]}" "$work" "$seeds" >"$work.log" 2>&1); then
        echo "fuzz $name: clean"
        passed=$((passed + 1))
      else
        echo "fuzz $name: FAILED"; tail -n 40 "$work.log"
        failed=$((failed + 1))
      fi
      rm -rf "$work" "$work.log"
    done
  elif [ ${#targets[@]} -gt 0 ]; then
    echo "fuzz build failed"; failed=$((failed + 1))
  fi
else
  echo "fuzz configure failed"; failed=$((failed + 1))
fi

echo "suite: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
