#!/bin/sh
# The long reliability checks, for a night or before a release (CI runs short ones):
# each fuzzer for FIELDHAUL_FUZZ_SECONDS (600), the store kill test with 200 kills, and
# the monkey test, all in the sanitizer build of scripts/sanitize.sh.
#   tools/soak.sh            everything
#   FIELDHAUL_FUZZ_SECONDS=3600 tools/soak.sh
set -e
cd "$(dirname "$0")/.."
BUILD=${FIELDHAUL_SANITIZE_BUILD:-build-sanitize}
export FIELDHAUL_SANITIZE_BUILD="$BUILD"
# Builds the sanitizer tree and runs its suite once (fuzzers: see below).
FIELDHAUL_FUZZ_SECONDS=0 ./scripts/sanitize.sh
export LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "store kill test: 200 kills"
FIELDHAUL_KILL_ROUNDS=200 "$BUILD/tests/test_engine_store" --gtest_filter='SqliteStore.KillNine*'
# CTest's monkey plays 20,000 frames a seed; here five times as long.
echo "monkey test: ${FIELDHAUL_MONKEY_FRAMES:=100000} frames a seed"
(cd "$BUILD" && FIELDHAUL_MONKEY_FRAMES=$FIELDHAUL_MONKEY_FRAMES ctest --output-on-failure -R Monkey)

SECONDS_EACH=${FIELDHAUL_FUZZ_SECONDS:-600}
mkdir -p "$BUILD/fuzz-artifacts"
for name in scene store cli; do
  # The corpus grows here between runs; copy new finds into tests/fuzz/corpus by hand
  # (after minimising with -merge=1) when they are worth keeping.
  mkdir -p "$BUILD/fuzz-corpus/$name"
  echo "fuzz_$name: $SECONDS_EACH s"
  "$BUILD/tests/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$BUILD/fuzz-corpus/$name" "tests/fuzz/corpus/$name"
done
