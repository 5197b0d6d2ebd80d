#!/bin/bash
# No wake-ups for nothing: with 50 open and silent lines and a connected broker, serve sleeps
# (its threads' voluntary context switches, counted by the kernel, stay far below one for each
# line a second); a telegram on one of the lines after the quiet still wakes it, and its state
# reaches the broker. The bound is generous (CI shares two cores); the figures are for make bench.
#   tests/serve/serve-idle.sh EFUSECTL
set -eu
efusectl=$1
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; tail -n 20 "$work/serve.err"
    echo "--- the lines:"; cat "$work/lines.log"
}

export LANG=C LC_ALL=C
port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" > "$work/mosquitto.conf"
"${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1

# 50 pseudo-terminals held open and silent; a line written into the fifo sends one telegram on
# the line of that number.
mkfifo "$work/send"
$python - "$work" 50 > "$work/lines.log" 2>&1 <<'PY' &
import os, sys, tty
work, n = sys.argv[1], int(sys.argv[2])
masters = []
for i in range(n):
    master, slave = os.openpty()
    tty.setraw(slave)
    os.symlink(os.ttyname(slave), os.path.join(work, f"line{i}"))
    os.close(slave)
    masters.append(master)
t = bytearray(31)
t[0], t[1], t[24], t[25], t[29], t[30] = 0xE4, 0x17, 0xAA, 0xAA, 0xE4, 0x16
t[4], t[5] = 0x01, 0x23
check = 0
for b in t[2:28]:
    check ^= b
t[28] = check
print("ready", flush=True)
with open(os.path.join(work, "send")) as send:
    for line in send:
        os.write(masters[int(line)], bytes(t))
        print("sent", line.strip(), flush=True)
PY
pids+=($!)
exec 3> "$work/send"
wait_for "the lines" grep -q '^ready' "$work/lines.log"

modules=()
for i in $(seq 0 49); do modules+=("M$i=$work/line$i"); done
"$efusectl" serve "${modules[@]}" --mqtt "mqtt://127.0.0.1:$port" --topic idle --verbose 2> "$work/serve.err" &
serve=$!
pids+=("$serve")
wait_for "every line open" sh -c "[ \$(grep -c ': Open (' '$work/serve.err') = 50 ]"
wait_for "the broker connected" grep -q ': connected\.' "$work/serve.err"

switches() {   # the voluntary context switches of all of serve's threads
    cat /proc/"$serve"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
# The lines are open and the broker connected; the few wake-ups left of the start-up fall
# in the window below and are far inside its bound.
before=$(switches); start=$(date +%s.%N)
sleep 10   # the measuring window: nothing happens, and that is what is counted
after=$(switches); end=$(date +%s.%N)
rate=$($python -c "print(round(($after - $before) / ($end - $start), 1))")
echo "idle with 50 silent lines: $rate wake-ups a second"
$python -c "import sys; sys.exit(0 if $rate <= 20 else 1)" || fail "$rate wake-ups a second with 50 silent lines"

# Bytes still wake it: a telegram on line 37 becomes M37's state.
echo 37 >&3
wait_for "M37's state" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t idle/M37/state -C 1 -W 3 | grep -q '\"current\":2.91'"
wait_for "M37 online" sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t idle/M37/availability -C 1 -W 3)\" = online ]"
# ... and its silence afterwards is still noticed: offline 2 s after the telegram, with no
# bytes to wake serve.
wait_for "M37 offline after its silence" sh -c "[ \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t idle/M37/availability -C 1 -W 3)\" = offline ]"
grep -q 'M37: Open, no data' "$work/serve.err" || fail "M37's silence was not logged"
echo "PASS: $rate wake-ups a second with 50 silent lines; a telegram still taken at once"
