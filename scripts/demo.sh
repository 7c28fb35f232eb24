#!/bin/sh
# The main job, from a fresh clone: installs what is missing, builds, starts
# the reference gateway server and the portal pages (nginx) on 127.0.0.1,
# seeds a temporary settings store so that the sign-in dialog offers the
# demo account with its remembered password, and starts the client against
# them. Nothing of the demo lands in the user's own configuration.
#
#   ./scripts/demo.sh            on a desktop: the operator presses "登录";
#                                without a display: the whole run on a
#                                virtual display, driven with xdotool
#   ./scripts/demo.sh --auto     seeds automatic sign-in instead
#   ./scripts/demo.sh --probe    the protocol alone, with the command-line probe
#   ./scripts/demo.sh --update   an update published and picked up: the client
#                                asks, the updater installs and starts the
#                                new client (on a virtual display)
set -eu
cd "$(dirname "$0")/.."

mode=client
auto=0
for arg in "$@"; do
  case "$arg" in
    --probe) mode=probe ;;
    --auto) auto=1 ;;
    --update) mode=update; auto=1 ;;
    *) echo "usage: $0 [--auto | --probe | --update]" >&2; exit 64 ;;
  esac
done

./scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target yarro-gatewayd yarro-netbar-probe yarro-registry YarroNetBar
[ "$mode" != update ] || cmake --build "$BUILD_DIR" -j "$(nproc)" --target YarroNetbarUpdate YarroNetbar_Manage

GATEWAYD="$BUILD_DIR/tools/gatewayd/yarro-gatewayd"
PROBE="$BUILD_DIR/tools/probe/yarro-netbar-probe"
REGISTRY="$BUILD_DIR/tools/registry/yarro-registry"
CLIENT="$BUILD_DIR/client/YarroNetBar"
work="$(mktemp -d)"
pids=""
killed_pids=""  # starters that only SIGKILL stops
client_dir=""   # the update's installed client directory
# Every process running from the update's client directory: the clients, the
# updater and the refresh helper that the demo started.
client_dir_pids() {
  for entry in /proc/[0-9]*; do
    case "$(readlink "$entry/exe" 2>/dev/null)" in "$client_dir"/*) echo "${entry#/proc/}" ;; esac
  done
}
cleanup() {
  for pid in $killed_pids; do kill -KILL "$pid" 2>/dev/null || true; done
  if [ -n "$client_dir" ]; then for pid in $(client_dir_pids); do kill -KILL "$pid" 2>/dev/null || true; done; fi
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

step() { echo "demo: $*"; }
fail() {
  echo "demo: FAILED: $*" >&2
  for log in "$work/server.log" "$work/client.log"; do
    [ -s "$log" ] && { echo "demo: $(basename "$log"):" >&2; sed 's/^/  /' "$log" >&2; }
  done
  exit 1
}

# Polls `$1` (a shell condition) every 0.2 s for at most `$2` seconds.
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -le $(($2 * 5)) ] || return 1
    sleep 0.2
  done
}

db="$work/gateway.db"
printf "%s\n" demo1234 | "$GATEWAYD" account add --db "$db" demo_cafe --password-stdin >/dev/null
"$GATEWAYD" serve --db "$db" --listen 127.0.0.1:0 >"$work/listen" 2>"$work/server.log" &
pids="$pids $!"
# The server's first line is "listening 127.0.0.1:PORT" (a free port).
wait_for 'grep -q "^listening " "$work/listen" 2>/dev/null' 10 || { cat "$work/server.log" >&2; fail "the gateway server did not start"; }
address="$(sed -n 's/^listening //p' "$work/listen")"
step "reference gateway server on $address, account demo_cafe"

if [ "$mode" = probe ]; then
  "$GATEWAYD" push --db "$db" --account demo_cafe --title "欢迎" \
    --content "演示网关已连接" --link "http://127.0.0.1/" >/dev/null
  status=0
  printf "%s\n" demo1234 | YARRO_GATEWAY="$address" YARRO_HOME="$work/home" \
    "$PROBE" --account demo_cafe --password-stdin --keep-alive 2 --listen 3 --sign-out || status=$?
  step "server log"
  sed 's/^/  /' "$work/server.log"
  step "probe exit status $status"
  exit "$status"
fi

# The portal pages on a free loopback port (with --update, the update
# archives too: the update server's base URL is the same).
update_site=""
if [ "$mode" = update ]; then
  mkdir -p "$work/site/gateway"
  update_site="location ~ ^/gateway/(update|manage)[.]zip\$ { root $work/site; }"
fi
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events {}
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { text/html html htm shtml; }
  charset utf-8;
  server { listen 127.0.0.1:$port; root $(pwd)/portal; $update_site }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids="$pids $!"
wait_for 'python3 -c "import socket; socket.create_connection((\"127.0.0.1\", $port), 1)" 2>/dev/null' 10 || fail "nginx did not start"
step "portal pages on http://127.0.0.1:$port"

# A settings store of the demo's own, as a client that signed in before
# leaves it: the account in the list, its password remembered (as its MD5,
# handed over on standard input).
export YARRO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
key='SOFTWARE\Calvex\YarroNetbar\History'
"$REGISTRY" set "$key" count --string 1
"$REGISTRY" set "$key" 1 --string demo_cafe
"$REGISTRY" set "$key" LastAccout --string demo_cafe
"$REGISTRY" set "$key" LastPwdLength --string 8
printf '%s' demo1234 | md5sum | cut -c1-32 | "$REGISTRY" set "$key" LastPasswd --binary-stdin
"$REGISTRY" set "$key" AutoLogin --string "$auto"
step "settings seeded in $YARRO_HOME (automatic sign-in: $auto)"

export YARRO_GATEWAY="$address" YARRO_PORTAL_URL="http://127.0.0.1:$port" YARRO_ONLINE=1
# The web engine's sandbox cannot run as root; the shipped client keeps it.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox"
fi

if [ -n "${DISPLAY:-}" ] && [ "$mode" = client ]; then
  step "starting the client on $DISPLAY: press 登录, then use it; it ends with 退出登录"
  status=0
  "$CLIENT" || status=$?
  step "client exit status $status"
  exit "$status"
fi

# No display: a virtual one, and xdotool in the operator's place.
shots="$(mktemp -d /tmp/yarro-demo-shots.XXXXXX)"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
pids="$pids $!"
wait_for 'test -s "$work/display"' 20 || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
step "virtual display $DISPLAY; screenshots go to $shots"

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

if [ "$mode" = update ]; then
  . ./scripts/demo-update.sh
  exit 0
fi

"$CLIENT" >"$work/client.log" 2>&1 &
client_pid=$!
pids="$pids $client_pid"

dialog=""
if [ "$auto" = 0 ]; then
  wait_for 'dialog="$(visible "^Yarro网吧网关登录$")"; [ -n "$dialog" ]' 60 || fail "no sign-in dialog"
  wait_for 'grep -q "login_right.htm" "$work/nginx/access.log" 2>/dev/null' 20 || true
  sleep 2  # the notice page renders
  import -window "$dialog" "$shots/sign-in.png"
  step "sign-in dialog up with the remembered account ($shots/sign-in.png); pressing 登录"
  xdotool windowfocus --sync "$dialog" key Return
fi

main=""
wait_for 'main="$(visible "^Yarro网吧网关$")"; [ -n "$main" ]' 60 || { cat "$work/client.log" >&2; fail "the main window did not come up"; }
grep -q "signin demo_cafe from .* result=0" "$work/server.log" || fail "no sign-in in the server log"
step "signed in: $(grep 'signin demo_cafe' "$work/server.log" | tail -n 1 | sed 's/^gatewayd: //')"
grep -q "version check of demo_cafe" "$work/server.log" || fail "no version check"
step "version checked"
wait_for 'grep -q "keepalive demo_cafe" "$work/server.log"' 30 || fail "no keep-alive"
step "kept alive: $(grep 'keepalive demo_cafe' "$work/server.log" | tail -n 1 | sed 's/^gatewayd: //')"
sleep 3  # the portal page renders
import -window "$main" "$shots/main-window.png"
step "main window shown with the portal page ($shots/main-window.png)"

# A system message from the server: it pops up, and the history page keeps it.
"$GATEWAYD" push --db "$db" --account demo_cafe --title "欢迎使用Yarro网吧网关" \
  --content "演示网关已连接。这是服务器发来的一条系统消息，它也记在历史消息里。" \
  --link "http://127.0.0.1:$port/gateway/help.shtml" >/dev/null
popup=""
wait_for 'popup="$(visible "^Yarro网吧 系统消息$")"; [ -n "$popup" ]' 30 || fail "no system-message popup"
wait_for '"$GATEWAYD" status --db "$db" | grep -q "command=5 .*acks=1"' 30 || fail "the message was not acknowledged"
sleep 1
import -window "$popup" "$shots/system-message.png"
step "system message shown and acknowledged ($shots/system-message.png); closing it"
xdotool windowfocus --sync "$popup" key Escape
wait_for '[ -z "$(visible "^Yarro网吧 系统消息$")" ]' 10 || fail "the popup did not close"
xdotool windowfocus --sync "$main" key alt+v m
sleep 1
import -window "$main" "$shots/history.png"
step "history page lists the message ($shots/history.png)"

"$GATEWAYD" kick --db "$db" --account demo_cafe >/dev/null
step "forced sign-out sent from the server"
box=""
wait_for 'box="$(visible "^Yarro网吧网关$")"; [ -n "$box" ] && [ "$box" != "$main" ]' 30 || fail "no message box"
import -window "$box" "$shots/forced-sign-out.png"
step "the client says 本帐号在别处上线,您已经自动下线 ($shots/forced-sign-out.png); answering it"
xdotool windowfocus --sync "$box" key Return

status=0
wait_for '! kill -0 "$client_pid" 2>/dev/null' 30 || fail "the client did not end"
wait "$client_pid" || status=$?
grep -q "ack of forced sign-out" "$work/server.log" || fail "the forced sign-out was not acknowledged"
step "client ended with status $status after the forced sign-out"
[ "$status" -eq 0 ] || fail "exit status $status"
step "done: signed in, kept alive, ended on the forced sign-out; screenshots in $shots"
