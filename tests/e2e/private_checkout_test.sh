#!/usr/bin/env bash
# The cases that run as another user pass wherever the checkout is: in a private directory
# (mode 700, such as root's home in a container) the user nobody cannot reach the build, so
# those tests run a copy of it that it can reach, or skip saying why.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP (not root): only root changes user in these tests"
  finish
  exit 0
fi
private=$WORK/home
mkdir -p "$private/checkout/build"
chmod 700 "$private"
cp "$TRESK" "$private/checkout/build/tresk"
for test in messages_test report_test; do
  status=0
  bash "$E2E_DIR/$test.sh" "$private/checkout/build/tresk" >"$WORK/$test.log" 2>&1 || status=$?
  check "$test with the build in a private directory: status 0 (was $status; $(grep -m 3 -e FAIL -e SKIP "$WORK/$test.log" | tr '\n' ' '))" \
    [ "$status" -eq 0 ]
done
finish
