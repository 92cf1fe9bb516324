#!/bin/sh
# scripts/deps.sh against stand-ins for id, dpkg-query, sudo and apt-get, so each case
# runs without touching the machine's packages:
#   user without root, no sudo, packages missing -> prints the root command, exit 1
#   user with sudo                               -> apt-get through sudo
#   everything installed                         -> nothing to do, exit 0
set -u
deps="$(cd "$(dirname "$0")/../.." && pwd)/scripts/deps.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# make_bin UID INSTALLED(yes/no) WITH_SUDO(yes/no)
make_bin() {
  bin="$scratch/bin-$1-$2-$3"
  mkdir -p "$bin"
  ln -sf "$(command -v grep)" "$bin/grep"
  printf '#!/bin/sh\necho %s\n' "$1" > "$bin/id"
  if [ "$2" = yes ]; then
    printf '#!/bin/sh\nprintf "install ok installed"\n' > "$bin/dpkg-query"
  else
    printf '#!/bin/sh\nexit 1\n' > "$bin/dpkg-query"
  fi
  printf '#!/bin/sh\necho "apt-get $*" >> "%s/calls"\n' "$scratch" > "$bin/apt-get"
  [ "$3" = yes ] && printf '#!/bin/sh\necho "sudo $1" >> "%s/calls"\nexec "$@"\n' "$scratch" > "$bin/sudo"
  chmod +x "$bin"/*
  echo "$bin"
}

run() {  # run UID INSTALLED WITH_SUDO [ARG]
  bin=$(make_bin "$1" "$2" "$3")
  rm -f "$scratch/calls"
  PATH="$bin" "$(command -v sh)" "$deps" ${4:-} > "$scratch/out" 2> "$scratch/err"
  echo $?
}

rc=$(run 1000 no no)
[ "$rc" = 1 ] || fail "without root and sudo: exit $rc, expected 1"
[ ! -f "$scratch/calls" ] || fail "without root and sudo it still ran: $(cat "$scratch/calls")"
line=$(grep "apt-get install" "$scratch/err")
[ "$(grep -c "apt-get install" "$scratch/err")" = 1 ] || fail "expected exactly one apt-get line, got: $(cat "$scratch/err")"
for p in build-essential cmake libbullet-dev libsdl2-dev libfontconfig-dev libgl-dev libgtest-dev \
         desktop-file-utils appstream file; do
  echo "$line" | grep -q " $p\( \|$\)" || fail "the apt-get line lacks $p: $line"
done
for p in xvfb xauth libegl-dev; do
  echo "$line" | grep -q " $p\( \|$\)" && fail "the apt-get line names $p, which nothing uses: $line"
done
echo "$line" | grep -q "apt-get update" || fail "the line does not update the package lists first: $line"

rc=$(run 1000 no no --game)
line=$(grep "apt-get install" "$scratch/err")
echo "$line" | grep -q " libgtest-dev" && fail "--game asks for test libraries: $line"
echo "$line" | grep -q " libsdl2-dev" || fail "--game lacks the game's libraries: $line"

rc=$(run 1000 no yes)
[ "$rc" = 0 ] || fail "with sudo: exit $rc"
grep -q "^sudo apt-get" "$scratch/calls" 2>/dev/null || fail "with sudo: apt-get was not run through sudo"

rc=$(run 0 yes no)
[ "$rc" = 0 ] || fail "all installed: exit $rc"
[ ! -f "$scratch/calls" ] || fail "all installed, yet it ran: $(cat "$scratch/calls")"

rc=$(run 0 no no --bogus)
[ "$rc" = 2 ] || fail "a bad argument: exit $rc, expected 2"

[ "$failed" = 0 ] && echo "deps.sh: all cases pass"
exit "$failed"
