# What the random walk campaigns (scripts/monkey.sh, scripts/chaos-walks.sh) share: their common
# options, a walk against a test server of its own, the walks run several at a time, and what
# ended a walk and the faults it reported. Sourced after scripts/lib/testserver.sh.

# walk_options <name> <seeds> <steps> <options...>: reads the options every campaign takes into
# build, seeds, steps, jobs, out, server_text (--server as given) and server_args (its words),
# quiet, keep_going (an array) and summary_only, the seeds and steps given standing unless an
# option says otherwise; then sets client, server, seed_list (the seeds one by one) and out
# (default: BUILD/NAME). An option of the campaign's own goes to its function own_option, called
# with the options left, which sets took to the words it takes (0: not its own). A bad option or
# a program not built ends the campaign with status 2.
# shellcheck disable=SC2034  # (the campaign reads them)
walk_options() {
  walk_name=$1 seeds=$2 steps=$3
  shift 3
  build=build jobs=$(( $(nproc) / 2 )) out="" server_text="" server_args=() quiet=0 keep_going=()
  summary_only=0
  [ "$jobs" -ge 1 ] || jobs=1
  local took
  while [ $# -gt 0 ]; do
    took=2
    case "$1" in
      --build) build=${2-} ;;
      --seeds) seeds=${2-} ;;
      --steps) steps=${2-} ;;
      --jobs) jobs=${2-} ;;
      --out) out=${2-} ;;
      --server) server_text=${2-}; read -r -a server_args <<<"$server_text" ;;
      --quiet) quiet=1; took=1 ;;
      --keep-going) keep_going=(--keep-going); took=1 ;;
      --summary) summary_only=1; took=1 ;;
      *) took=0; own_option "$@"
         [ "$took" -gt 0 ] || walk_bad "unknown option '$1' (see the head of $0)" ;;
    esac
    # (the last option's value left off)
    [ $# -ge "$took" ] || walk_bad "$1 needs a value (see the head of $0)"
    shift "$took"
  done
  [[ "$steps" =~ ^[0-9]+$ ]] || walk_bad "--steps takes a whole number, not '$steps'"
  [[ "$jobs" =~ ^[0-9]+$ ]] || walk_bad "--jobs takes a whole number, not '$jobs'"
  client=$build/app/verdan
  server=$build/testserver/verdan-testserver
  local program
  for program in "$client" "$server"; do
    [ -x "$program" ] || walk_bad "$program is not built"
  done
  if [[ "$seeds" =~ ^([0-9]+)-([0-9]+)$ ]]; then
    seed_list=$(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
  else
    seed_list=$seeds
  fi
  local seed
  for seed in $seed_list; do
    [[ "$seed" =~ ^[0-9]+$ ]] || walk_bad "--seeds takes FIRST-LAST or whole numbers, not '$seeds'"
  done
  [ -n "$out" ] || out=$build/$walk_name
}

# walk_bad <message>: says what is wrong with the campaign's options and ends it (status 2).
walk_bad() {
  echo "$walk_name: $1"
  exit 2
}

# walk_client_copy: empties the out folder and plays the client as it was built when the campaign
# started, whatever is rebuilt meanwhile.
walk_client_copy() {
  rm -rf "$out"
  mkdir -p "$out"
  cp "$client" "$out/verdan"
  client=$out/verdan
}

# walk_play <dir> <seed> <replay> [client options...] -- [server options...]: a test server of
# its own in DIR started with the server options, then the walk of SEED against it with the client
# options; writes DIR/{server.*,bundle,documents,client.log,report.txt,result} and copies the
# walk's script to REPLAY. Returns 1 when the server did not start (result "server").
# With walk_restarts set ("MIN-MAX", market minutes; see walk_restarter) the server is stopped and
# started again at random meanwhile; with walk_seconds set the walk ends after that many seconds
# (or its steps, whichever comes first) and passes unless it reported a fault.
walk_play() {
  local dir=$1 seed=$2 replay=$3
  shift 3
  local client_options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    client_options+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  mkdir -p "$dir/documents"
  local pid="" client_pid=""
  # A stopped campaign stops its walks' servers and clients too.
  trap 'kill $pid $client_pid 2>/dev/null; exit 1' TERM INT
  start_test_server "$dir" "$server" "$build/app/resources" "$@" --ephemeral
  local started=$?
  pid=$(cat "$dir/server.pid")
  if [ $started -ne 0 ]; then
    echo "server" >"$dir/result"
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    return 1
  fi
  # The walk's own watchdog ends a stuck step; this limit (2 s a step, for a loaded machine) only
  # catches a client that never ends.
  # A market held at a given minute: no screen may show a date and time later than it.
  local held=() server_date="" server_minute="" played=0 word next=""
  for word in "$@"; do
    case "$next" in
      date) server_date=$word ;;
      minute) server_minute=$word ;;
    esac
    next=""
    case "$word" in
      --date) next=date ;;
      --minute) next=minute ;;
      --play) played=1 ;;
    esac
  done
  if [[ $played -eq 0 && "$server_date" =~ ^[0-9]{8}$ && "$server_minute" =~ ^[0-9]{4}$ ]]; then
    held=(--market-clock "$server_date$server_minute")
  fi
  local restarter=""
  if [ -n "${walk_restarts:-}" ]; then
    walk_restarter "$dir" "$seed" "$@" &
    restarter=$!
  fi
  # (a walking client goes on through a terminate signal: the one under timeout is killed)
  trap 'kill $restarter $(cat "$dir/server.pid" 2>/dev/null) 2>/dev/null
        [ -z "$client_pid" ] || pkill -KILL -P "$client_pid" 2>/dev/null; exit 1' TERM INT
  # A walk of a given length of time (walk_seconds: the soak's day) ends when it is over.
  local limit=$((120 + steps * 2))
  [ -z "${walk_seconds:-}" ] || limit=$walk_seconds
  timeout -k 10 "$limit" "$client" --headless --monkey "$seed" --steps "$steps" \
    "${client_options[@]}" "${held[@]}" --bundle "$dir/bundle" --documents "$dir/documents" --shots "$dir" \
    >"$dir/report.txt" 2>"$dir/client.log" &
  client_pid=$!
  # (a walk ended by its time is killed: no word of it from the shell)
  wait $client_pid 2>/dev/null
  local rc=$?
  if [ -n "${walk_seconds:-}" ] && { [ $rc -eq 124 ] || [ $rc -eq 137 ]; }; then
    # The time was up (a walk goes on through a terminate signal: the kill after it ended it):
    # the walk ends there, with the faults it reported on the way.
    if grep -qE '^monkey seed [0-9]+: step [0-9]+ failed' "$dir/report.txt"; then rc=4; else rc=0; fi
  fi
  if [ -n "$restarter" ]; then
    kill $restarter 2>/dev/null
    wait $restarter 2>/dev/null
    # The server the restarter started last.
    pid=$(cat "$dir/server.pid")
  fi
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  # (one the restarter started is not this shell's child: wait for it by its pid)
  while kill -0 $pid 2>/dev/null; do sleep 0.1; done
  cp "$dir/monkey-$seed.script" "$replay" 2>/dev/null
  walk_outcome "$dir/client.log" "$rc" >"$dir/result"
}

# walk_restarter <dir> <seed> <server options...>: the server of the walk in DIR stopped and
# started again on the same ports, at random (seeded by SEED): every walk_restarts market minutes
# ("MIN-MAX", one minute every walk_minute_seconds of the wall clock), stopped for
# walk_down ("MIN-MAX") seconds; it starts again at the market's minute of that moment (the
# options' --minute on by the time gone), so the day goes on as the client would meet a server
# that went away and came back. Writes DIR/server.pid (the server now), DIR/restarts (the count)
# and a line per restart in DIR/restarts.log. Ends when killed; the servers it started end with
# it (--with-parent), the last one too, and the one it was starting then, not yet in server.pid.
walk_restarter() {
  local dir=$1 seed=$2
  shift 2
  local options=() ports=() role port word next="" start_minute=0 down
  for word in "$@"; do
    if [ "$next" = minute ]; then
      start_minute=$((10#${word:0:2} * 60 + 10#${word:2:2}))
      next=""
      continue
    fi
    case "$word" in
      --minute) next=minute ;;
      --ephemeral) ;;
      *) options+=("$word") ;;
    esac
  done
  while read -r role port; do
    case "$role" in
      seed) ;;
      *) ports+=(--"$role" "$port") ;;
    esac
  done <"$dir/server.out"
  local started_at
  started_at=$(date +%s)
  RANDOM=$seed
  local count=0 min=${walk_restarts%-*} max=${walk_restarts#*-} starter=$BASHPID
  local down_min=${walk_down%-*} down_max=${walk_down#*-}
  : >"$dir/restarts.log"
  echo 0 >"$dir/restarts"
  # The sleeps go in the background so that a kill ends the restarter at once, not after them.
  trap 'exit 0' TERM INT
  while true; do
    sleep $(( (min + RANDOM % (max - min + 1)) * walk_minute_seconds )) &
    wait $!
    local old
    old=$(cat "$dir/server.pid")
    kill "$old" 2>/dev/null
    while kill -0 "$old" 2>/dev/null; do sleep 0.1; done
    down=$((down_min + RANDOM % (down_max - down_min + 1)))
    sleep "$down" &
    wait $!
    local minute=$(( start_minute + ($(date +%s) - started_at) / walk_minute_seconds ))
    local at
    at=$(printf '%02d%02d' $((minute / 60 % 24)) $((minute % 60)))
    local tries said=0 new=""
    for tries in 1 2 3 4 5; do
      "$server" "${options[@]}" --minute "$at" "${ports[@]}" --with-parent "$starter" >"$dir/server.out.$((count + 1))" \
        2>>"$dir/server.log" &
      new=$!
      local i
      for ((i = 0; i < 50; i++)); do
        grep -q '^seed ' "$dir/server.out.$((count + 1))" 2>/dev/null && { said=1; break; }
        kill -0 "$new" 2>/dev/null || break
        sleep 0.1
      done
      [ $said -eq 1 ] && break
      # (a port not free yet: tried again a moment later)
      kill "$new" 2>/dev/null
      sleep 1
    done
    echo "$new" >"$dir/server.pid"
    count=$((count + 1))
    echo $count >"$dir/restarts"
    echo "restart $count: down ${down} s, again at market minute ${at:0:2}:${at:2:2}$([ $said -eq 1 ] || echo ' (did not start)')" >>"$dir/restarts.log"
  done
}

# walk_each <function> <walk>...: calls FUNCTION WALK for each walk, $jobs at a time, and waits for
# them all; a stopped campaign stops them.
walk_each() {
  local play=$1 running=0 one
  shift
  trap 'kill $(jobs -p) 2>/dev/null; wait; exit 1' TERM INT
  for one in "$@"; do
    "$play" "$one" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
}

# symbolized_log <client log>: prints the log with its sanitizer stacks symbolized, where the
# client ran with symbolize=0 (scripts/test.sh) and the tools are here; otherwise as it stands.
symbolized_log() {
  if grep -qE '^ +#[0-9]+ 0x[0-9a-f]+ +\(' "$1" && command -v asan_symbolize >/dev/null &&
      command -v llvm-symbolizer >/dev/null; then
    asan_symbolize -d <"$1" 2>/dev/null || cat "$1"
  else
    cat "$1"
  fi
}

# walk_outcome <client log> <exit status>: prints what ended the walk: passed, sanitizer, hang,
# fault, or the campaign's time limit or a crash.
walk_outcome() {
  local log=$1 rc=$2
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
    echo sanitizer
  elif [ "$rc" -eq 5 ]; then
    echo hang
  elif [ "$rc" -eq 4 ]; then
    echo fault
  elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "client stopped by the campaign's time limit"
  elif [ "$rc" -ne 0 ]; then
    echo "crash (exit status $rc)"
  else
    echo passed
  fi
}

# walk_result <dir>: what ended the walk in DIR ("no result" when it did not end).
walk_result() {
  cat "$1/result" 2>/dev/null || echo "no result"
}

# walk_steps <script>: how many steps the walk's script holds (its last step; 0 when none).
walk_steps() {
  local n
  n=$(grep -o '^# step [0-9]*' "$1" 2>/dev/null | tail -1 | awk '{print $3}')
  echo "${n:-0}"
}

# walk_faults <report> <seed> [replay]: the faults a walk reported, one a line,
# "KEY<tab>seed SEED step N", the key being the fault with its numbers taken out (the same fault
# at other numbers, times or points is one fault). With "replay", only those followed by their
# replay script, with ": SCRIPT" after.
walk_faults() {
  local report=$1
  # (a walk whose server did not start has no report)
  [ -f "$report" ] || report=/dev/null
  awk -v seed="$2" -v replay="${3:-}" '
    /^monkey seed [0-9]+: step [0-9]+ failed \(/ {
      step = $5; line = $0; sub(/^monkey seed [0-9]+: step [0-9]+ failed /, "", line)
      key = line; gsub(/[0-9]+(\.[0-9]+)?/, "N", key); key = substr(key, 1, 240)
      if (replay == "") printf "%s\tseed %s step %s\n", key, seed, step
      next
    }
    /^replay: / && replay != "" && key != "" {
      printf "%s\tseed %s step %s: %s\n", key, seed, step, $NF; key = ""
    }' "$report"
}

# walk_fault_list <faults> [where]: each distinct fault of the list (walk_faults' lines), most
# found first: "  [COUNT] KEY" (with the output of the function WHERE KEY before the key, when
# given) and up to three of the walks that found it.
walk_fault_list() {
  local found=$1 where=${2:-} count key at
  cut -f1 "$found" | sort | uniq -c | sort -rn | while read -r count key; do
    at=""
    [ -z "$where" ] || at=$("$where" "$key")
    echo "  [$count]${at:+ $at} $key"
    awk -F'\t' -v k="$key" '$1 == k {print "      " $2}' "$found" | head -3
  done
}
