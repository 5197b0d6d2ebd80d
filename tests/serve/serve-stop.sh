#!/bin/bash
# However the broker fared before, a stopped serve leaves every module it announced "offline":
# the broker is stopped and started again (serve reconnects and announces its modules once
# more), then serve is stopped by SIGTERM or SIGINT, a few times over, and each module's and the
# service's retained availability is read back.
#   tests/serve/serve-stop.sh EFUSECTL FUSE_SIMULATOR
set -eu
efusectl=$1
simulator=$2
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work"/serve*.err
    echo "--- the broker's log:"; tail -n 60 "$work/broker.log"
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location %s/\nlog_type all\n' \
    "$port" "$work" > "$work/mosquitto.conf"
start_broker() {
    "${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" >> "$work/broker.log" 2>&1 &
    broker=$!
    pids+=("$broker")
    wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1
}
retained() { mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 5 2>/dev/null; }
is() { [ "$(retained "$1")" = "$2" ]; }
all_are() {   # VALUE
    for k in K1 K2 K3; do is "plant/s/$k/availability" "$1" || return 1; done
    is plant/s/availability "$1"
}

for n in 1 2 3; do
    "$simulator" --port "COM1$((n + 3))" --rate 10 > /dev/null &
    pids+=($!)
    wait_for "simulator $n" test -e "$XDG_DATA_HOME/electronic-fuse/ports/COM1$((n + 3))"
done
start_broker

# Each round: serve announces its modules and the broker restarts. In rounds 1 and 2 serve
# announces them again and the stop follows at once, while the messages of the reconnection may
# still be under way; in rounds 3 and 4 the stop comes while serve waits out its back-off, the
# broker already back.
for round in 1 2 3 4; do
    signal=TERM
    [ $((round % 2)) = 0 ] && signal=INT
    "$efusectl" serve K1=COM14 K2=COM15 K3=COM16 --mqtt "mqtt://127.0.0.1:$port" --topic plant/s \
        --ha-discovery --verbose 2> "$work/serve$round.err" &
    serve=$!
    pids+=("$serve")
    wait_for "every module online (round $round)" all_are online
    kill "$broker"; wait "$broker" 2>/dev/null || true
    if [ "$round" -le 2 ]; then
        start_broker
        wait_for "serve back at the broker (round $round)" \
            sh -c "[ \$(grep -c ': connected\.' '$work/serve$round.err') = 2 ]"
    else
        # The broker is up again within serve's wait of 4 s.
        wait_for "serve's back-off of 4 s (round $round)" grep -q 'Next attempt in 4 s' "$work/serve$round.err"
        start_broker
    fi
    kill -"$signal" "$serve"
    status=0; wait "$serve" || status=$?
    [ "$status" = 0 ] || fail "SIG$signal ended serve with $status (round $round)"
    for k in K1 K2 K3; do
        is "plant/s/$k/availability" offline || fail "$k not offline after SIG$signal (round $round)"
    done
    is plant/s/availability offline || fail "the service not offline after SIG$signal (round $round)"
done
echo "PASS: every module offline after a stop that followed a broker restart (4 rounds)"
