#!/usr/bin/env bash
# Mail told truly over days and restarts: per seed, two advisers (9001 王明, 9002 李华) and two
# investors (8001 赵强, 8002 孙丽), each on a device of their own, use the message centre over
# three trading days, the test server stopped at the end of each day and started again the next
# with the same data folder (--data). Each day every user, in a seeded order, opens the "服务"
# tab and does one or two seeded things (an adviser writes to a group of clients or answers the
# newest mail; an investor writes to the adviser on top of the picker, answers the newest mail
# or turns the switch "接收此投顾消息" of the adviser on top of "我的投顾"), then walks on at
# random for --steps steps (a seeded monkey walk, every step judged as in scripts/monkey.sh).
# After the third day each user opens the message centre once more and fetches what waits.
# Then the mail is judged, from the servers' logs, the data folder and the devices' files:
#   - ids: no mailbox is given an id twice, on any day;
#   - switch: no mail is delivered from an adviser the receiver had switched off (as the server
#     last took the receiver's list, on whatever day);
#   - sent: every mail a device stored as sent (the server answered that it was sent) was
#     delivered to each of its receivers or withheld by the receiver's switch;
#   - lost: every mail delivered to a user with a device reached that device (its stored
#     messages, or its log where the walk deleted it since), or still waits on the server above
#     the device's start id (where the next fetch finds it); one delivered to a user without a
#     device still waits on the server.
#
# usage: scripts/mail-days.sh [--build DIR] [--seeds FIRST-LAST | --seeds "S1 S2 ..."]
#                             [--steps N] [--jobs J] [--out DIR] [--quiet] [--summary]
#   --build DIR   where verdan and verdan-testserver were built (default: build)
#   --seeds       the seeds (default 1-20)
#   --steps N     random steps of each user's walk each day (default 40)
#   --jobs J      seeds at a time (default: half the cores)
#   --out DIR     logs (default: DIR/mail-days of the build): OUT/SEED/{dayN/,dev-USER/,data/,
#                 judge.txt,result}
#   --quiet       only the summary;  --summary  no walks: sums up the out folder again
#   --no-data     the servers keep nothing between the days (no --data): what the judge finds
#                 of a server that loses its users' mail at a restart
# The 20 seeds:  scripts/mail-days.sh --build build-dev --seeds 1-20
# Exit status: 0 when every seed passed, 1 when any did not, 2 on a bad option.
set -uo pipefail
# The whole campaign is one block, read before anything runs (see scripts/chaos-walks.sh).
{
cd "$(dirname "$0")/.."
. scripts/lib/testserver.sh
. scripts/lib/walk.sh

keep=(--data)
own_option() {
  case "$1" in
    --no-data) keep=(); took=1 ;;
  esac
}
walk_options mail-days 1-20 40 "$@"

# The users with their devices' stored logins (the test server's passwords), and the days.
users=(9001:900100 9002:900200 8001:800100 8002:800200)
dates=(20261208 20261209 20261210)

# Steps of the headless scripts (points of the 320 x 480 screen): the "服务" tab, its top
# bar's "写信", the compose sheet's receiver picker and its fields.
service_tab=$'wait 4\ntap 238 455\nwait 3'
# write <picker row y> <subject> <text>: a mail to the picker's row at y.
write_to() {
  printf 'tap 295 42\nwait 1\ntap 293 40\nwait 1\ntap 160 %s\nwait 0.5\ntap 282 42\nwait 1\n' "$1"
  printf 'tap 187 76\ntype %s\ntap 160 130\ntype %s\nwait 0.5\ntap 100 206\nwait 2\ntap 160 268\nwait 1\n' "$2" "$3"
}
# answer <text>: the newest mail of the inbox opened, "回复", the text, sent.
answer() {
  printf 'tap 160 170\nwait 1.5\ntap 38 82\nwait 1.5\ntap 160 130\ntype %s\nwait 0.5\n' "$1"
  printf 'tap 100 206\nwait 2\ntap 160 268\nwait 1\ntap 22 42\nwait 1\n'
}
# The switch of the adviser on top of "我的投顾" turned, the card closed (the list uploaded).
turn_switch=$'tap 53 81\nwait 1\ntap 100 121\nwait 1.5\ntap 230 299\nwait 1\ntap 279 129\nwait 1.5'

# plist_values <file> <key>: the values (strings, integers) of that key in an XML property list.
plist_values() {
  [ -f "$1" ] || return 0
  awk -v key="<key>$2</key>" '
    function take(s) {
      if (match(s, /<(integer|string)>[^<]*<\//)) {
        v = substr(s, RSTART, RLENGTH); sub(/^<[a-z]+>/, "", v); sub(/<\/$/, "", v); print v
        return 1
      }
      return 0
    }
    found { found = !take($0) && $0 ~ /^[ \t]*$/; next }
    { at = index($0, key); if (at) found = !take(substr($0, at + length(key))) }' "$1"
}

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# judge <seed dir>: the mail judged (see the head); prints one line per fault, none when sound.
judge() {
  local dir=$1 log
  log=$(cat "$dir"/day1/server.log "$dir"/day2/server.log "$dir"/day3/server.log 2>/dev/null |
    grep 'testserver message: ')
  # ids given twice, and mail from a switched-off adviser (the switches in the order taken)
  awk '
    / switched off "/ {
      u = $0; sub(/.*testserver message: /, "", u); sub(/ switched off.*/, "", u)
      l = $0; sub(/.* switched off "/, "", l); sub(/"$/, "", l); off[u] = ";" l ";"; next
    }
    / testserver message: mail [0-9]+ to / {
      n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "mail") break
      id = w[i + 1]; to = w[i + 3]; from = w[i + 5]
      if (seen[to, id]++) print "ids: mail id " id " given twice in the mailbox of " to
      if (index(off[to], ";" from ";")) print "switch: mail " id " to " to " from " from ", whom " to " had switched off"
    }' <<<"$log"
  # every mail stored as sent was delivered or withheld, to each receiver
  local user sent receiver
  declare -A told=()
  while read -r user receiver; do
    told[$user,$receiver]=$(( ${told[$user,$receiver]:-0} + 1 ))
  done < <(awk '
    / testserver message: mail [0-9]+ to / { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "mail") break; print w[i + 5], w[i + 3] }
    / testserver message: mail to .* withheld/ { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "mail") break; print w[i + 4], w[i + 2] }' <<<"$log")
  declare -A stored=()
  local file
  for file in "$dir"/dev-*/myMessageOV_*_sendMessage.plist; do
    [ -f "$file" ] || continue
    user=${file##*/myMessageOV_}
    user=${user%_sendMessage.plist}
    while read -r sent; do
      local -a receivers=()
      IFS=';' read -r -a receivers <<<"$sent"
      for receiver in "${receivers[@]}"; do
        [ -n "$receiver" ] && stored[$user,$receiver]=$(( ${stored[$user,$receiver]:-0} + 1 ))
      done
    done < <(plist_values "$file" sendMessageKey_recivers)
  done
  local pair
  for pair in "${!stored[@]}"; do
    if [ "${stored[$pair]}" -gt "${told[$pair]:-0}" ]; then
      echo "sent: ${pair%,*} stored ${stored[$pair]} mails as sent to ${pair#*,}, the server took ${told[$pair]:-0}"
    fi
  done
  # every mail delivered reached its receiver's device or still waits where a fetch finds it
  local id to got waiting start
  while read -r id to; do
    got=""
    for file in "$dir"/dev-*/"myMessageOV_$to.plist"; do
      plist_values "$file" id | grep -qx "$id" && got=1
    done
    # (fetched, then deleted on the device by its walk)
    grep -qs "received message $id from" "$dir"/day*/"$to"-*.log && got=1
    [ -n "$got" ] && continue
    waiting=$(plist_values "$dir/data/user-$(hex "$to").plist" id | grep -cx "$id")
    if [ -d "$dir/dev-$to" ]; then
      start=$(plist_values "$dir/dev-$to/UserDefaults.plist" "$to-startID" | tail -1)
      if [ "$waiting" -gt 0 ] && [ "$id" -gt "${start:-0}" ]; then continue; fi
      echo "lost: mail $id to $to neither reached the device nor waits above its start id ${start:-0} (on the server: $waiting)"
    elif [ "$waiting" -eq 0 ]; then
      echo "lost: mail $id to $to is gone from the server"
    fi
  done < <(awk '/ testserver message: mail [0-9]+ to / { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "mail") break; print w[i + 1], w[i + 3] }' <<<"$log")
}

# session <seed dir> <day dir> <user:password> <walk seed> <script>: the user's device logs in
# with its stored login and plays the script, then walks at random (no walk with steps 0).
session() {
  local dir=$1 day=$2 login=$3 walk_seed=$4 script=$5
  local user=${login%%:*} monkey=()
  local device=$dir/dev-$user
  mkdir -p "$device"
  # (the walk before may have logged out or in as another: the device starts as its user)
  printf '[hq]\nloginname=%s\nloginpwd=%s\nloginpwdkept=1\n' "$user" "${login#*:}" >"$device/save.cfg"
  chmod 600 "$device/save.cfg"
  local name=$user-$walk_seed
  printf '%s\n' "$script" >"$day/$name.script"
  local limit=$((120 + steps * 2))
  if [ "$steps" -gt 0 ] && [ "${6:-}" != fetch ]; then
    monkey=(--monkey "$walk_seed" --steps "$steps")
  else
    monkey=(--virtual-time)
  fi
  mkdir -p "$day/$name"
  timeout -k 10 "$limit" "$client" --headless "${monkey[@]}" --script "$day/$name.script" \
    --bundle "$day/bundle" --documents "$device" --shots "$day/$name" \
    >"$day/$name.report" 2>"$day/$name.log"
  local rc=$?
  local outcome
  outcome=$(walk_outcome "$day/$name.log" "$rc")
  [ "$outcome" = passed ] || echo "client: day ${day##*/day} $user (walk $walk_seed): $outcome$(
    walk_faults "$day/$name.report" "$walk_seed" | head -1 | cut -f1 | sed 's/^/: /')"
}

# days <seed>: the three days of the seed, then the judgement; writes OUT/SEED/{result,judge.txt}.
# shellcheck disable=SC2317  # (called through walk_each)
days() {
  local seed=$1 dir=$out/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  RANDOM=$seed
  local faults=$dir/judge.txt d k pid
  : >"$faults"
  for d in 1 2 3; do
    local day=$dir/day$d
    local minute
    minute=$(printf '%02d%02d' $((10 + RANDOM % 4)) $((RANDOM % 60)))
    if ! start_test_server "$day" "$server" "$build/app/resources" --ephemeral ${keep[@]+"${keep[@]}" "$dir/data"} \
      --date "${dates[d - 1]}" --minute "$minute" --rights 30,31,32,49; then
      echo "server: day $d did not start" >>"$faults"
      kill "$(cat "$day/server.pid")" 2>/dev/null
      break
    fi
    pid=$(cat "$day/server.pid")
    # Each user once, in a seeded order.
    local order=("${users[@]}") i j t
    for ((i = ${#order[@]} - 1; i > 0; i--)); do
      j=$((RANDOM % (i + 1)))
      t=${order[i]} order[i]=${order[j]} order[j]=$t
    done
    for k in "${!order[@]}"; do
      local login=${order[k]} user=${order[k]%%:*} script=$service_tab what
      local tag="d${d}s${seed}"
      for what in $((RANDOM % 3)) $((RANDOM % 4)); do
        case "$user:$what" in
          90*:0) script+=$'\n'$(write_to $(( RANDOM % 2 ? 215 : 267 )) "策略$tag" "关注银行$tag") ;;
          90*:1) script+=$'\n'$(answer "收到$tag") ;;
          80*:0) script+=$'\n'$(write_to 90 "请教$tag" "能加仓吗$tag") ;;
          80*:1) script+=$'\n'$(answer "谢谢$tag") ;;
          80*:2) script+=$'\n'$turn_switch ;;
        esac
      done
      session "$dir" "$day" "$login" $((seed * 100 + d * 10 + k)) "$script" >>"$faults"
    done
    if [ "$d" -eq 3 ]; then
      for k in "${!users[@]}"; do
        session "$dir" "$day" "${users[k]}" $((seed * 100 + 90 + k)) "$service_tab"$'\nwait 20' fetch >>"$faults"
      done
    fi
    kill "$pid" 2>/dev/null
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  done
  judge "$dir" >>"$faults"
  if [ -s "$faults" ]; then echo failed >"$dir/result"; else echo passed >"$dir/result"; fi
  local delivered
  delivered=$(cat "$dir"/day*/server.log 2>/dev/null | grep -c 'testserver message: mail [0-9]* to ')
  echo "$delivered" >"$dir/delivered"
  [ "$quiet" -eq 1 ] || echo "== seed $seed: $(cat "$dir/result"), $delivered mails delivered$(
    [ -s "$faults" ] && printf '\n%s' "$(sed 's/^/   /' "$faults")")"
}

if [ "$summary_only" -eq 0 ]; then
  walk_client_copy
  started_at=$(date +%s)
  echo "== mail days: seeds $seeds, three days each, $steps random steps a user a day, $jobs at a time; logs in $out/"
  # shellcheck disable=SC2086
  walk_each days $seed_list
fi

status=0 passed=0 failed=0 mails=0
for seed in $seed_list; do
  result=$(cat "$out/$seed/result" 2>/dev/null || echo "no result")
  mails=$((mails + $(cat "$out/$seed/delivered" 2>/dev/null || echo 0)))
  if [ "$result" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
    echo "   seed $seed: $result"
    sed 's/^/      /' "$out/$seed/judge.txt" 2>/dev/null | head -10
  fi
done
echo "== mail days: $passed seeds passed, $failed failed, $mails mails delivered"
[ "$summary_only" -eq 1 ] || echo "== mail days took $(( $(date +%s) - started_at )) s"
exit $status
}
