#!/usr/bin/env bash
# Checks on the wall clock against servers that answer late (verdan-testserver --late, without
# --script-clock): a slow server is not a dead one. Each check plays a script of scripts/late/
# headless in a client of its own, on the wall clock, against a server of its own, all of them at
# once (they spend their time waiting for the answers, so they cost little of the processor):
#   guest10     a guest starts against a server 10 s late: in, and the watch list filled
#   user10      zhang3, the stored account, the same
#   user20-25   zhang3 against a server 20-25 s late: in within a minute, the list filled
#   account20-25  a guest, then a login on the account screen (更多, 账户管理) against a server
#               20-25 s late: 登录成功, never 请求超时
# A check passes when its script passes (every expect and reject step held) and the client's log
# shows that nothing it asked was given up as lost: no quote connection made again under its
# login, and the watch list sent up once (its late answer taken).
#
# usage: scripts/slow-server.sh [--build DIR] [--out DIR] [--only WORD] [--quiet]
#   --build DIR  where verdan and verdan-testserver were built (default: build)
#   --out DIR    logs and shots (default: DIR/slow-server of the build)
#   --only WORD  only the checks whose name contains WORD
#   --quiet      only the summary and the failures
# Exit status: 0 every check passed, 1 one did not, 2 a bad option.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
. scripts/lib/testserver.sh

build=build
out=""
only=""
quiet=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --quiet) quiet=1; shift ;;
    *) echo "slow-server: unknown option '$1' (see the head of $0)"; exit 2 ;;
  esac
done
client=$build/app/verdan
server=$build/testserver/verdan-testserver
for program in "$client" "$server"; do
  [ -x "$program" ] || { echo "slow-server: $program is not built"; exit 2; }
done
[ -n "$out" ] || out=$build/slow-server
rm -rf "$out" && mkdir -p "$out"

# name|script|stored user ("" a guest)|uploads of the watch list at most|server options
checks=(
  "guest10|guest||1|--late 10"
  "user10|user|zhang3|1|--late 10"
  "user20-25|user-slower|zhang3|1|--late 20-25"
  "account20-25|account||2|--late 20-25"
)

# check <name> <script> <user> <uploads> <server options>: plays the script; its verdict in
# $out/NAME.result.
check() {
  local name=$1 script=scripts/late/$2.script user=$3 uploads=$4 options dir=$out/$1
  local began=$SECONDS
  read -r -a options <<<"$5"
  mkdir -p "$dir/documents"
  if ! start_test_server "$dir" "$server" "$build/app/resources" --ephemeral \
      --date 20261201 --minute 1030 "${options[@]}"; then
    echo "$name: FAILED (its server did not start)" >"$dir.result"
    return
  fi
  if [ -n "$user" ]; then
    printf '[hq]\nloginname=%s\nloginpwd=%s\nloginpwdkept=1\n' "$user" 123456 >"$dir/documents/save.cfg"
    chmod 600 "$dir/documents/save.cfg"
  fi
  local status=0 why=""
  "$client" --headless --bundle "$dir/bundle" --documents "$dir/documents" --script "$script" \
    --shots "$dir" >"$dir/client.out" 2>"$dir/client.log" || status=$?
  kill "$(cat "$dir/server.pid")" 2>/dev/null
  local log=$dir/client.log
  if [ $status -ne 0 ]; then
    why="the script failed (status $status): $(grep -m1 '!!!!!!!' "$log" | cut -c1-300)"
  elif grep -q 'connecting again' "$log"; then
    why="a quote connection was made again under its login: $(grep -m1 'connecting again' "$log")"
  elif [ "$(grep -c 'MakeRequest_53:' "$log")" -gt "$uploads" ]; then
    why="the watch list went up $(grep -c 'MakeRequest_53:' "$log") times"
  elif grep -Eq 'ERROR: AddressSanitizer|runtime error:|LeakSanitizer' "$dir/client.out" "$log"; then
    why="a sanitizer report"
  fi
  if [ -z "$why" ]; then
    echo "$name: passed ($((SECONDS - began)) s)" >"$dir.result"
  else
    echo "$name: FAILED ($((SECONDS - began)) s): $why; log $log" >"$dir.result"
  fi
}

pids=()
for entry in "${checks[@]}"; do
  IFS='|' read -r name script user uploads options <<<"$entry"
  case "$name" in *"$only"*) ;; *) continue ;; esac
  check "$name" "$script" "$user" "$uploads" "$options" &
  pids+=($!)
done
[ ${#pids[@]} -gt 0 ] || { echo "slow-server: no check matches '$only'"; exit 2; }
for pid in "${pids[@]}"; do wait "$pid"; done

failed=0 passed=0
for result in "$out"/*.result; do
  if grep -q ': passed' "$result"; then
    passed=$((passed + 1))
    [ $quiet -eq 1 ] || cat "$result"
  else
    failed=$((failed + 1))
    cat "$result"
  fi
done
echo "== slow-server: $passed passed, $failed failed (on the wall clock against late servers)"
[ $failed -eq 0 ]
