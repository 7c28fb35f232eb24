# The story of ./scripts/demo.sh --update, read by demo.sh once the gateway
# server, nginx, the seeded settings (automatic sign-in) and the virtual
# display are up: an update is published, the installed client asks, the
# operator (xdotool) answers OK, the updater fetches the archives, stops the
# client, installs the new build, and its run button starts the new client,
# which signs in by itself. Screenshots: the question, the updater's window
# when done, the new client signed in.

# The installed programs, side by side in a client directory of the demo's
# own (cmake --install puts the same files there).
client_dir="$work/client"
mkdir -p "$client_dir/images"
cp "$CLIENT" "$BUILD_DIR/updater/YarroNetbarUpdate" "$BUILD_DIR/manage/YarroNetbar_Manage" \
  account/login_warn.htm "$client_dir/"
step "client installed in $client_dir"

# Publishing: the archives laid out as README "Publishing an update" shows,
# a marker file riding along with the new client build, and the gateway
# server telling every client that signs in that an update is there.
mkdir -p "$work/stage/update" "$work/stage/manage"
cp "$CLIENT" "$work/stage/update/"
echo "installed by the demo's update" >"$work/stage/update/update-marker.txt"
cp "$BUILD_DIR/updater/YarroNetbarUpdate" "$work/stage/manage/"
(cd "$work/stage" && zip -qr "$work/site/gateway/update.zip" update && zip -qr "$work/site/gateway/manage.zip" manage)
"$GATEWAYD" set --db "$db" update-available 1 >/dev/null
"$GATEWAYD" set --db "$db" update-argument "1.5 新版" >/dev/null
"$GATEWAYD" set --db "$db" update-mandatory 0 >/dev/null
# The updater stops the old client without a sign-out: the new one's
# sign-in takes the session over.
"$GATEWAYD" set --db "$db" duplicate-sign-in kick >/dev/null
export YARRO_UPDATE_URL="http://127.0.0.1:$port"
step "update published on $YARRO_UPDATE_URL/gateway/ (update.zip, manage.zip); the server offers it"

# The updater stops only the clients of its own directory; where the kernel
# allows it, the demo's programs also get a process namespace (and /proc) of
# their own, so that whatever they start ends with the demo. Its first
# process only waits; when the demo ends, the namespace goes with it.
isolate=""
if unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
  isolate="unshare --pid --fork --kill-child --mount-proc"
else
  step "no process namespace here: the demo's programs run among the others"
fi
$isolate sh -c '"$0" >"$1" 2>&1 & while :; do wait; sleep 1; done' "$client_dir/YarroNetBar" "$work/client.log" &
killed_pids="$killed_pids $!"

process_of() {  # the first pid running "$client_dir/$1", other than $2
  for pid in $(client_dir_pids); do
    if [ "$(readlink "/proc/$pid/exe")" = "$client_dir/$1" ] && [ "$pid" != "${2:-}" ]; then echo "$pid"; return 0; fi
  done
  return 0
}
ended() { ! grep -qv '^[^)]*) Z ' "/proc/$1/stat" 2>/dev/null; }  # gone, or a zombie

question=""
wait_for 'question="$(visible "^Yarro网吧网关提示$")"; [ -n "$question" ]' 120 || fail "the client did not ask about the update"
grep -q "signin demo_cafe from .* result=0" "$work/server.log" || fail "no sign-in in the server log"
old_client="$(process_of YarroNetBar)"
[ -n "$old_client" ] || fail "no client process in $client_dir"
step "signed in by itself (pid $old_client); the version check offered the update"
sleep 1
import -window "$question" "$shots/update-question.png"
step "the client asks: 现在就更新至最新版本吗？ ($shots/update-question.png); answering OK"
xdotool windowfocus --sync "$question" key Return

updater=""
wait_for 'updater="$(process_of YarroNetbarUpdate)"; [ -n "$updater" ]' 30 || fail "the updater did not start"
step "updater started: $(tr '\0' ' ' <"/proc/$updater/cmdline" | iconv -f gbk -t utf-8)"
window=""
wait_for 'window="$(visible "^Yarro网吧智能升级$")"; [ -n "$window" ]' 30 || fail "no updater window"
wait_for 'test -f "$client_dir/update-marker.txt"' 60 || fail "the update was not installed"
wait_for 'ended "$old_client"' 30 || fail "the old client still runs"
step "the updater fetched both archives, stopped the old client and installed the new build"
sleep 2  # the last file's pause, then the run button
import -window "$window" "$shots/updater.png"
step "the updater says 更新完成,感谢您使用Yarro网吧! ($shots/updater.png); pressing 运行Yarro网吧网关"

# The new client finds its version current. The run button: control 1000
# of the updater's dialog, at (241, 180) size 68 x 15 dialog units, 1.5
# pixels each: its middle is (412, 281).
"$GATEWAYD" set --db "$db" update-available 0 >/dev/null
wait_for 'xdotool mousemove --window "$window" 412 281 click 1 2>/dev/null; sleep 1; ended "$updater"' 30 \
  || fail "the run button did not start the client"
new_client=""
wait_for 'new_client="$(process_of YarroNetBar "$old_client")"; [ -n "$new_client" ]' 30 || fail "no new client"
wait_for '[ "$(grep -c "signin demo_cafe from .* result=0" "$work/server.log")" -ge 2 ]' 60 || fail "the new client did not sign in"
step "new client (pid $new_client) signed in: $(grep 'signin demo_cafe' "$work/server.log" | tail -n 1 | sed 's/^gatewayd: //')"
main=""
wait_for 'main="$(visible "^Yarro网吧网关$")"; [ -n "$main" ]' 60 || fail "the new client's window did not come up"
sleep 3  # the portal page renders
import -window "$main" "$shots/new-client.png"
step "the new client's main window ($shots/new-client.png)"
step "done: published, asked, updated, restarted and signed in again; screenshots in $shots"
