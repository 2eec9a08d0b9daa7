#!/usr/bin/env bash
# The scripts' command lines, run natively: --help and --version answer at
# once with exit code 0, and an unknown option or module gives one line and
# exit code 2 before any set-up, build or Wine start. Each run has a bound
# of 10 seconds; a wait would fail it.
set -u
root=$1
version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
failures=0
passes=0

expect() {  # expect CODE PATTERN SCRIPT ARGS...
  local code=$1 pattern=$2 script=$3
  shift 3
  local out rc
  out=$(timeout 10 "$root/scripts/$script" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "FAILED: scripts/$script $* gave $rc (wanted $code, output matching '$pattern'):"
    echo "$out" | head -5
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

for script in demo bench pictures package; do
  expect 0 "^usage: ./scripts/$script" "$script" --help
  expect 0 "^exit codes: 0" "$script" --help
  expect 0 "^$script $version\$" "$script" --version
  expect 2 "unknown option --no-such-option" "$script" --no-such-option
done
# Options in another order, and a word the script does not take among them.
expect 2 "unknown option --frob" demo --simulated --frob
expect 2 "unknown module ocrrelay.exe" demo ocrrelay.exe --simulated
expect 0 "^demo $version\$" demo --simulated --version
expect 2 "unknown option --frob" bench --quick --frob --host-calls
expect 2 "needs a version" package --version-override
expect 2 "is not a version" package --version-override 1.2
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
