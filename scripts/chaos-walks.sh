#!/usr/bin/env bash
# Random walks against misbehaving servers and with each set of rights: many seeded walks over
# the client (verdan --headless --monkey SEED), each against a test server of its own, then a
# summary per set: walks, steps, the faults found with the scripts that replay them.
#
# The sets (each walk of a set has its own server):
#   chaos       a guest against a server in chaos mode (verdan-testserver --chaos SEED): stalls,
#               late answers, error answers, dropped and refused connections at random
#   chaos-user  zhang3 with every right against a server in chaos mode
#   chaos-live chaos-user-live  the same against a live market in chaos mode (from 10:30 of a
#               given day, a minute every 2 s): every screen comes back to the figures of one
#               minute by itself while the market moves
#   open-live night-live  zhang3 with every right against a live market across the start of a
#               trading day, a minute every 2 s: from 09:25 over the open (odd seeds a Monday after
#               the weekend, even seeds a Thursday), from 20:55 over the futures' night session
#               (odd seeds a Friday's, which trades the Monday, even seeds a Wednesday's); the pages
#               the walk holds meanwhile must show the new day's figures as they come, each 涨幅
#               over the reference its 涨跌 is of ("change rate"). Not in the default sets (the
#               soak's --day does not apply to them).
#   chaos-answers  zhang3 with every right against a server in chaos mode, starting on the
#               detail pager's 信息 page of the watch list's first stock
#               (scripts/walks/answers-start.script): stalls and error answers while the walk
#               steps between securities and searches; no page may show another security's data
#               (the screen invariant "security") and no search list an abandoned query's answer
#               ("search")
#   late        zhang3 with every right against a server whose every answer comes 8-15 s late
#               (drawn per request, on the walk's own clock: verdan-testserver --late 8-15
#               --script-clock): the screens ask again when no answer came in time, and each page
#               fills all the same, with the answer to whichever of its requests came first (the
#               screen invariant "fills": no screen on show without the answer to what it asked
#               15 s before). Not in the default sets.
#   guest       a guest against a sound server
#   all         zhang3 with every right (30, 31, 32, 49)
#   no30 no31 no32 no49   zhang3 with every right but that one
#   switch-users chaos-switch-users  a walk that logs in as the next of the device's users (the
#               guest, zhang3, li4, demo01, and li4 with a wrong password) every --every steps
#               (default 40), against a sound server and a chaos server whose login server answers
#               3 s late: while a login is under way every screen shows the session's data only,
#               and once a switch has settled, the invariant "user data" judges that
#               the user holds again what they held when the walk left them (a named user's watch
#               list comes back from the server's stored copy)
#   trade-switch-users  zhang3 starts on 银行转证券 after a trade login (scripts/walks/trade-start
#               .script); every --every steps the walk switches user (zhang3, li4, demo01, li4 with
#               a wrong password) or logs out as a user does (更多, 注销: trade-logout.script), then
#               goes back to the trade screens (trade-return.script): no trade data of one user may
#               stay on show in another's session (the screen invariant "trade data"). Not in the
#               default sets:
#                 scripts/chaos-walks.sh --build build-dev --sets trade-switch-users --seeds 1-30
#                     --steps 200
# A user's walk starts logged in: its documents folder holds the stored login (save.cfg).
# Beside the screen checks, every step asks the screen invariants the client declares: no answer
# shown after its request's failure ("request"), no guarded screen shown without its right
# ("rights").
#
# usage: scripts/chaos-walks.sh [--build DIR] [--sets "chaos all no30 ..."] [--seeds FIRST-LAST |
#                               --seeds "S1 S2 ..."] [--steps N] [--jobs J] [--out DIR]
#                               [--server "OPTIONS"] [--every N] [--keep-going] [--quiet] [--summary]
#   --build DIR   where verdan and verdan-testserver were built (default: build)
#   --sets        the sets to walk (default: all of them)
#   --seeds       the walks' seeds (default 1-20); in chaos sets also the server's chaos seed
#   --steps N     steps per walk (default 1000)
#   --jobs J      walks at a time (default: half the cores)
#   --out DIR     logs and replay scripts (default: DIR/chaos-walks of the build)
#   --server "OPTIONS"  added to every test server's options, for example --server "--date
#                 20261209 --minute 1030" (the market at a minute that holds) or with "--play
#                 --step 2" (a live session from that minute, whatever the wall clock says)
#   --day DATE    the soak: every walk plays the whole trading day DATE live, from 09:15 to past
#                 the close at 15:05 (the auctions, the lunch break and the close included), one
#                 market minute every --day-step seconds (default 1), its server stopped and
#                 started again on the same ports at random every --restarts MIN-MAX market minutes
#                 (default 3-8), down for --down MIN-MAX seconds (default 1-8). Every step judges
#                 the screens as ever: what they show contradicts nothing, and none is stale (no
#                 current answer 10 s after the server answered again). A walk lasts the day
#                 (--steps may end it sooner). Not for CI: a day at the default step is six
#                 minutes a walk.
#                 scripts/chaos-walks.sh --build build-dev --sets "chaos-live chaos-user-live"
#                     --seeds 1-20 --day 20261208
#   --every N     in the switch-users sets, steps between two switches of user (default 40)
#   --keep-going  a walk goes on after a fault and reports each distinct one once
#   --quiet       only the summaries
#   --summary     no walks: sums up the walks already in the out folder again
# A walk that finds a fault stops there; its replay script (OUT/SET/SEED.script) plays the steps
# again against a server started with the same options (OUT/SET/SEED/server.args):
#   verdan --headless --virtual-time --script FILE --bundle OUT/SET/SEED/bundle
#          --documents OUT/SET/SEED/documents
# Exit status: 0 when every walk passed, 1 when any did not (a fault, a hang, a crash, a server
# that did not start), 2 on a bad option.
set -uo pipefail
# Bash reads a script as it runs it: the whole campaign is one block, read before anything runs,
# so that the file edited (or checked out anew) during a campaign changes nothing of it.
{
cd "$(dirname "$0")/.."
. scripts/lib/testserver.sh
. scripts/lib/walk.sh

sets="chaos chaos-user chaos-answers chaos-live chaos-user-live guest all no30 no31 no32 no49"
every=40
# li4 also with a wrong password: a login the server refuses, which shows and changes nothing of li4.
switch_users="guest,zhang3:123456,li4:654321,demo01:888888,li4:000000"
trade_users="zhang3:123456,li4:654321,logout,demo01:888888,li4:000000"
day="" day_step=1 restarts=3-8 down=1-8 steps_given=0
# The late set's server: every answer this many seconds late (the most is what "fills" allows).
late_answers=8-15
own_option() {
  case "$1" in
    --sets) sets=${2-}; took=2 ;;
    --every) every=${2-}; took=2 ;;
    --day) day=${2-}; took=2 ;;
    --day-step) day_step=${2-}; took=2 ;;
    --restarts) restarts=${2-}; took=2 ;;
    --down) down=${2-}; took=2 ;;
  esac
}
for word in "$@"; do [ "$word" != --steps ] || steps_given=1; done
walk_options chaos-walks 1-20 1000 "$@"
[[ "$every" =~ ^[1-9][0-9]*$ ]] || walk_bad "--every takes a whole number above 0, not '$every'"
# The soak's day: from 09:15 to 15:10 (five minutes past the close).
day_minutes=$(( (15 * 60 + 10) - (9 * 60 + 15) ))
if [ -n "$day" ]; then
  [[ "$day" =~ ^[0-9]{8}$ ]] || walk_bad "--day takes a date YYYYMMDD, not '$day'"
  [[ "$day_step" =~ ^[1-9][0-9]*$ ]] || walk_bad "--day-step takes whole seconds, not '$day_step'"
  for range in "$restarts" "$down"; do
    if ! [[ "$range" =~ ^([0-9]+)-([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ] ||
      [ "${BASH_REMATCH[2]}" -lt 1 ]; then
      walk_bad "--restarts and --down take MIN-MAX, not '$range'"
    fi
  done
  # A walk lasts the day (its steps are as many as fit, unless --steps bounds them).
  [ $steps_given -eq 1 ] || steps=1000000
  # (read by walk_play, see walk_restarter)
  walk_restarts=$restarts walk_down=$down walk_minute_seconds=$day_step
  walk_seconds=$((day_minutes * day_step))
fi

# set_options <set> <seed>: prints "USER|SERVER OPTIONS" for the set.
set_options() {
  local set=$1 seed=$2 all=30,31,32,49 live="--date 20261209 --minute 1030 --play --step 2" played=""
  # The soak plays the day in every set.
  if [ -n "$day" ]; then
    live="--date $day --minute 0915 --play --step $day_step"
    played=" $live"
  fi
  case "$set" in
    chaos) echo "|--rights $all --chaos $seed$played" ;;
    chaos-user) echo "zhang3|--rights $all --chaos $seed$played" ;;
    chaos-answers) echo "zhang3|--rights $all --chaos $seed$played" ;;
    chaos-live) echo "|--rights $all --chaos $seed $live" ;;
    chaos-user-live) echo "zhang3|--rights $all --chaos $seed $live" ;;
    open-live) echo "zhang3|--rights $all --date $(( seed % 2 ? 20261214 : 20261210 )) --minute 0925 --play --step 2" ;;
    night-live) echo "zhang3|--rights $all --date $(( seed % 2 ? 20261211 : 20261209 )) --minute 2055 --play --step 2" ;;
    guest) echo "|--rights $all$played" ;;
    all) echo "zhang3|--rights $all$played" ;;
    no30) echo "zhang3|--rights 31,32,49$played" ;;
    no31) echo "zhang3|--rights 30,32,49$played" ;;
    no32) echo "zhang3|--rights 30,31,49$played" ;;
    no49) echo "zhang3|--rights 30,31,32$played" ;;
    switch-users) echo "|--rights $all$played" ;;
    chaos-switch-users) echo "|--rights $all --chaos $seed --auth-late 3$played" ;;
    late) echo "zhang3|--rights $all --late $late_answers --script-clock$played" ;;
    trade-switch-users) echo "zhang3|--rights $all$played" ;;
    *) return 1 ;;
  esac
}
for set in $sets; do
  set_options "$set" 1 >/dev/null || walk_bad "unknown set '$set'"
done

# The error lines a chaos server makes the client log, by the misbehaviour: a refused connect, a
# connection dropped under a send or a read. They report the network as it was made to fail, not
# a fault of the client's.
chaos_expected='^\(error line\)( on [A-Za-z_:]+)?: !+(Socket::connect .*: Connection refused|Connect error!|Socket::sendAll: .*(Broken pipe|Connection reset by peer)|[A-Za-z]+[Ss]ocket: send failed .*|Socket::read: Connection reset by peer|CSocket::RecvData error)[[:cntrl:]]seed '

# The soak's server is stopped now and then: what is asked of it meanwhile fails to connect or
# loses its connection, the pages' own HTTP included.
if [ -n "$day" ]; then
  chaos_expected+='|^\(error line\)( on [A-Za-z_:]+)?: !+.*(Couldn.t connect to server|Connection refused|Connection reset by peer|Empty reply from server|Recv failure|Broken pipe)[^[:cntrl:]]*[[:cntrl:]]seed '
fi

# network_fails <set>: the set's server makes the network fail (a chaos server, or the soak's
# server stopped and started).
network_fails() {
  [[ "$1" == chaos* ]] || [ -n "$day" ]
}

# client_faults <set> <lines>: the lines of walk_faults that are the client's (against a chaos
# server, what is left once the network's own failures are taken out).
client_faults() {
  if network_fails "$1"; then
    grep -vE "$chaos_expected" <<<"$2" || true
  else
    echo "$2"
  fi
}

if [ $summary_only -eq 0 ]; then
walk_client_copy

# walk <set>/<seed>: a server of its own, then the walk; writes OUT/SET/SEED/{server.*,bundle,
# documents,client.log,report.txt,result} and OUT/SET/SEED.script.
# shellcheck disable=SC2317  # (called through walk_each)
walk() {
  local set=${1%/*} seed=${1#*/}
  local dir=$out/$set/$seed options user set_server
  options=$(set_options "$set" "$seed")
  user=${options%%|*}
  read -r -a set_server <<<"${options#*|}"
  mkdir -p "$dir/documents"
  if [ -n "$user" ]; then
    # The stored login the client starts with (the test server's password of that user).
    printf '[hq]\nloginname=%s\nloginpwd=%s\nloginpwdkept=1\n' "$user" 123456 >"$dir/documents/save.cfg"
    chmod 600 "$dir/documents/save.cfg"
  fi
  echo "${options#*|} $server_text" >"$dir/server.args"
  # Against a chaos server the client logs the network's failures as error lines, which stop a
  # walk: it goes on after them, and the summary tells them from faults (see chaos_expected).
  local walk_started
  walk_started=$(date +%s)
  local go_on=("${keep_going[@]}")
  network_fails "$set" && go_on=(--keep-going)
  local switching=()
  if [ "$set" = chaos-answers ]; then
    switching=(--script "$PWD/scripts/walks/answers-start.script")
  elif [ "$set" = trade-switch-users ]; then
    switching=(--switch-users "$trade_users" --switch-every "$every"
      --script "$PWD/scripts/walks/trade-start.script"
      --logout-steps "$PWD/scripts/walks/trade-logout.script"
      --after-switch "$PWD/scripts/walks/trade-return.script")
  elif [[ "$set" == *switch-users ]]; then
    switching=(--switch-users "$switch_users" --switch-every "$every")
  elif [ "$set" = late ]; then
    # Each screen held long enough for answers that come this late, from when the logins are in.
    switching=(--wait-scale 10 --script "$PWD/scripts/walks/late-start.script")
  fi
  if [ "$set" = late ]; then
    # The clock the server's late answers keep (this walk's, in its own process: walk_each runs
    # each walk apart), and how late they come at most.
    rm -f "$dir/script-clock"
    export VERDAN_SCRIPT_CLOCK=$dir/script-clock VERDAN_FILL_WITHIN=${late_answers#*-}
  fi
  walk_play "$dir" "$seed" "$out/$set/$seed.script" "${go_on[@]}" "${switching[@]}" -- \
    "${set_server[@]}" "${server_args[@]}" || return
  local result
  result=$(cat "$dir/result")
  # A walk that stopped at nothing but the network's failures the server caused passed.
  if [ "$result" = fault ] && [ -z "$(client_faults "$set" "$(walk_faults "$dir/report.txt" "$seed")")" ]; then
    result="passed (only the network failures the server made)"
  fi
  [ $quiet -eq 1 ] || echo "== $set seed $seed: $result"
  if [ -n "$day" ] && [ "$quiet" -eq 0 ]; then
    local minute
    minute=$(( 9 * 60 + 15 + ($(date +%s) - walk_started) / day_step ))
    echo "== $set seed $seed: the day played to $(printf '%02d:%02d' $((minute / 60 % 24)) \
$((minute % 60))), the server stopped and started $(cat "$dir/restarts" 2>/dev/null || echo 0) times"
  fi
}

started_at=$(date +%s)
steps_text="$steps steps"
[ -z "$day" ] || [ $steps_given -eq 1 ] || steps_text="the day's steps"
echo "== chaos walks: sets $sets; seeds $seeds, $steps_text each, $jobs at a time; logs in $out/"
[ -z "$day" ] || echo "== the day $day from 09:15, a minute every $day_step s, the server stopped every $restarts minutes for $down s"
each=()
for set in $sets; do
  mkdir -p "$out/$set"
  for seed in $seed_list; do each+=("$set/$seed"); done
done
walk_each walk "${each[@]}"
fi

# --- the summaries ----------------------------------------------------------------------------
status=0
for set in $sets; do
  walks=0 failed=0 total_steps=0 faults=0 chaos=0 expected=0 unfinished=0
  found=$out/$set/faults.txt
  : >"$found"
  for seed in $seed_list; do
    dir=$out/$set/$seed
    # A summary of a campaign still under way counts only the walks that ended.
    if [ "$summary_only" -eq 1 ] && [ ! -f "$dir/result" ]; then
      unfinished=$((unfinished + 1))
      continue
    fi
    walks=$((walks + 1))
    total_steps=$((total_steps + $(walk_steps "$out/$set/$seed.script")))
    n=$(grep -c 'testserver chaos' "$dir/server.log" 2>/dev/null || true)
    chaos=$((chaos + ${n:-0}))
    result=$(walk_result "$dir")
    [ "$result" = passed ] && continue
    lines=$(walk_faults "$dir/report.txt" "$seed")
    # A walk that ended otherwise than at the faults it reported (or reported none) is one by
    # what ended it too.
    if [ -z "$lines" ] || [ "$result" != fault ]; then
      lines+=${lines:+$'\n'}$result$'\t'"seed $seed"
    fi
    if network_fails "$set"; then
      expected=$((expected + $(grep -cE "$chaos_expected" <<<"$lines" || true)))
    fi
    lines=$(client_faults "$set" "$lines")
    [ -n "$lines" ] || continue
    failed=$((failed + 1))
    echo "$lines" >>"$found"
  done
  faults=$(cut -f1 "$found" | sort -u | grep -c . || true)
  note=""
  [ "$unfinished" -eq 0 ] || note=", $unfinished not finished"
  echo "== $set: $walks walks, $total_steps steps, $chaos misbehaviours of the server ($expected network errors they caused), $failed found a fault ($faults distinct)$note"
  if [ -s "$found" ]; then
    status=1
    walk_fault_list "$found"
  fi
done
[ $summary_only -eq 1 ] || echo "== chaos walks took $(( $(date +%s) - started_at )) s"
exit $status
}
