#!/bin/sh
# The whole suite under ASan + UBSan (clang), then each fuzzer briefly on its corpus.
#   FIELDHAUL_SANITIZE_BUILD  build folder (build-sanitize)
#   FIELDHAUL_FUZZ_SECONDS    seconds per fuzzer (30); 0 skips fuzzing
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
ROOT=$(pwd)
BUILD=${FIELDHAUL_SANITIZE_BUILD:-build-sanitize}
SECONDS_EACH=${FIELDHAUL_FUZZ_SECONDS:-30}
LAUNCHER=""
command -v ccache >/dev/null 2>&1 && LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DFIELDHAUL_SANITIZE=ON -DFIELDHAUL_FUZZ=ON -DFIELDHAUL_BENCH=OFF $LAUNCHER
cmake --build "$BUILD" -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The tests that draw load Mesa, and SDL unloads it again before the leak check runs, so
# the driver's allocations arrive with no module name a suppression could match: those
# tests run with the leak check off, every other check on.
GL_TESTS='^(RenderTest|RenderStateTest|HudContrast|CensusTest)\.'
(cd "$BUILD" && ctest --output-on-failure -j "$(nproc)" --timeout 1800 -E "$GL_TESTS")
(cd "$BUILD" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --output-on-failure -j "$(nproc)" --timeout 1800 -R "$GL_TESTS")

[ "$SECONDS_EACH" -gt 0 ] || exit 0
WORK=$(mktemp -d "${TMPDIR:-/tmp}/fieldhaul-fuzz-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$BUILD/fuzz-artifacts"
for name in scene store cli; do
  mkdir -p "$WORK/$name"
  echo "fuzz_$name: $SECONDS_EACH s"
  # New inputs go to the work folder; the committed corpus only seeds the run.
  "$BUILD/tests/fuzz/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/fuzz-artifacts/$name-" "$WORK/$name" "tests/fuzz/corpus/$name" 2>"$WORK/$name.log" || {
    tail -60 "$WORK/$name.log"
    echo "fuzz_$name failed; the input is kept in $BUILD/fuzz-artifacts/" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|cov:" "$WORK/$name.log" | tail -2
done
