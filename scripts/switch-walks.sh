#!/usr/bin/env bash
# Random walks that switch users on one device: every few steps the walk logs in as another of
# the test server's users (the device's guest, zhang3, li4, demo01) through the client's own
# re-login, while its random steps edit what each user holds (watch list, messages, alert
# settings). After each switch has settled, the screen invariant "user data" judges that the
# user holds again what they held when the walk left them: their watch list (a named user's
# comes back from the server's stored copy at the login, the guest's from the device), and what
# else the screens register with ScreenOpener::addUserDataSnapshot. Each walk has a server of
# its own.
#
# The sets:
#   switch-users        against a sound server
#   chaos-switch-users  against a server in chaos mode (verdan-testserver --chaos SEED)
#
# usage: scripts/switch-walks.sh [--build DIR] [--sets "switch-users chaos-switch-users"]
#                                [--seeds FIRST-LAST | --seeds "S1 S2 ..."] [--steps N]
#                                [--every N] [--jobs J] [--out DIR] [--server "OPTIONS"]
#                                [--keep-going] [--quiet] [--summary]
#   --every N     steps between two switches (default 40)
#   the others as in scripts/chaos-walks.sh (default seeds 1-10, 600 steps)
# Exit status: 0 when every walk passed, 1 when any did not, 2 on a bad option.
set -uo pipefail
{
cd "$(dirname "$0")/.."
. scripts/lib/testserver.sh
. scripts/lib/walk.sh

sets="switch-users chaos-switch-users"
every=40
own_option() {
  case "$1" in
    --sets) sets=${2-}; took=2 ;;
    --every) every=${2-}; took=2 ;;
  esac
}
walk_options switch-walks 1-10 600 "$@"
[[ "$every" =~ ^[1-9][0-9]*$ ]] || walk_bad "--every takes a whole number above 0, not '$every'"

users="guest,zhang3:123456,li4:654321,demo01:888888"
set_options() {
  local all=30,31,32,49
  case "$1" in
    switch-users) echo "--rights $all" ;;
    chaos-switch-users) echo "--rights $all --chaos $2" ;;
    *) return 1 ;;
  esac
}
for set in $sets; do
  set_options "$set" 1 >/dev/null || walk_bad "unknown set '$set'"
done

# The network's own failures a chaos server causes (as in scripts/chaos-walks.sh).
chaos_expected='^\(error line\)( on [A-Za-z_:]+)?: !+(Socket::connect .*: Connection refused|Connect error!|Socket::sendAll: .*(Broken pipe|Connection reset by peer)|[a-z]+socket: send failed .*|Socket::read: Connection reset by peer|CSocket::RecvData error)[[:cntrl:]]seed '
client_faults() {
  if [[ "$1" == chaos* ]]; then grep -vE "$chaos_expected" <<<"$2" || true; else echo "$2"; fi
}

if [ $summary_only -eq 0 ]; then
walk_client_copy
# shellcheck disable=SC2317  # (called through walk_each)
walk() {
  local set=${1%/*} seed=${1#*/}
  local dir=$out/$set/$seed set_server
  read -r -a set_server <<<"$(set_options "$set" "$seed")"
  mkdir -p "$dir/documents"
  echo "${set_server[*]} $server_text" >"$dir/server.args"
  local go_on=("${keep_going[@]}")
  [[ "$set" == chaos* ]] && go_on=(--keep-going)
  walk_play "$dir" "$seed" "$out/$set/$seed.script" "${go_on[@]}" \
    --switch-users "$users" --switch-every "$every" -- \
    "${set_server[@]}" "${server_args[@]}" || return
  local result
  result=$(cat "$dir/result")
  if [ "$result" = fault ] && [ -z "$(client_faults "$set" "$(walk_faults "$dir/report.txt" "$seed")")" ]; then
    result="passed (only the network failures the server made)"
  fi
  [ $quiet -eq 1 ] || echo "== $set seed $seed: $result ($(grep -c 'switch to ' "$dir/client.log") switches)"
}
started_at=$(date +%s)
echo "== switch walks: sets $sets; seeds $seeds, $steps steps each, a switch every $every; logs in $out/"
each=()
for set in $sets; do
  mkdir -p "$out/$set"
  for seed in $seed_list; do each+=("$set/$seed"); done
done
walk_each walk "${each[@]}"
fi

status=0
for set in $sets; do
  walks=0 failed=0 switches=0
  found=$out/$set/faults.txt
  : >"$found"
  for seed in $seed_list; do
    dir=$out/$set/$seed
    [ -f "$dir/result" ] || continue
    walks=$((walks + 1))
    n=$(grep -c 'switch to ' "$dir/client.log" 2>/dev/null || true)
    switches=$((switches + ${n:-0}))
    result=$(walk_result "$dir")
    [ "$result" = passed ] && continue
    lines=$(walk_faults "$dir/report.txt" "$seed")
    if [ -z "$lines" ] || [ "$result" != fault ]; then
      lines+=${lines:+$'\n'}$result$'\t'"seed $seed"
    fi
    lines=$(client_faults "$set" "$lines")
    [ -n "$lines" ] || continue
    failed=$((failed + 1))
    echo "$lines" >>"$found"
  done
  faults=$(cut -f1 "$found" | sort -u | grep -c . || true)
  echo "== $set: $walks walks, $switches switches of user, $failed found a fault ($faults distinct)"
  if [ -s "$found" ]; then
    status=1
    walk_fault_list "$found"
  fi
done
[ $summary_only -eq 1 ] || echo "== switch walks took $(( $(date +%s) - started_at )) s"
exit $status
}
