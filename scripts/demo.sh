#!/bin/sh
# The main job, from a fresh clone: installs what is missing, builds, starts
# the reference gateway server on 127.0.0.1 with a demo account and a waiting
# system message, signs in to it with the probe (the client's protocol
# library, driven from the command line), then stops the server.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target yarro-gatewayd yarro-netbar-probe

GATEWAYD="$BUILD_DIR/tools/gatewayd/yarro-gatewayd"
PROBE="$BUILD_DIR/tools/probe/yarro-netbar-probe"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

db="$work/gateway.db"
"$GATEWAYD" account add --db "$db" demo_cafe demo1234
"$GATEWAYD" push --db "$db" --account demo_cafe --title "欢迎" \
  --content "演示网关已连接" --link "http://127.0.0.1/" >/dev/null

"$GATEWAYD" serve --db "$db" --listen 127.0.0.1:0 >"$work/listen" 2>"$work/server.log" &
server_pid=$!
# The server's first line is "listening 127.0.0.1:PORT" (a free port).
tries=0
until grep -q '^listening ' "$work/listen" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$server_pid" 2>/dev/null; then
    echo "demo: the gateway server did not start" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
address="$(sed -n 's/^listening //p' "$work/listen")"
echo "demo: reference gateway server on $address, account demo_cafe"

status=0
YARRO_GATEWAY="$address" YARRO_HOME="$work/home" \
  "$PROBE" --account demo_cafe --password demo1234 --keep-alive 2 --listen 3 --sign-out || status=$?

echo "demo: server log"
sed 's/^/  /' "$work/server.log"
echo "demo: probe exit status $status"
exit "$status"
