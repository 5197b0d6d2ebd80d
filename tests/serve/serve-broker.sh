#!/bin/bash
# efusectl serve as a plant integrator meets it: three simulated modules (four-channel,
# two-channel, two-port), a real mosquitto on a free loopback port, and what a subscriber reads
# back: the retained state equals the telegram each simulator sent, discovery names existing
# topics, /metrics passes promtool, availability follows a vanished and returned device, the
# broker restarted mid-run gets the state again and the outage's lamp events in order, a killed
# service leaves "offline" by its will, and SIGTERM ends it with every module offline.
#   tests/serve/serve-broker.sh EFUSECTL FUSE_SIMULATOR
set -eu
efusectl=$1
simulator=$2
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work"/serve*.err
    echo "--- the broker's log:"; grep -E "/event|events-subscriber|New client|Saving|Restored|Opening|mosquitto version|disconnect" "$work/broker.log" | tail -n 40
    echo "--- events received:"; cat "$work/events"
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
port=$(free_port)
metrics=$(free_port)

# The broker keeps its retained messages across the restart below; its log shows subscriptions.
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location %s/\nlog_type all\n' \
    "$port" "$work" > "$work/mosquitto.conf"
start_broker() {
    "${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" >> "$work/broker.log" 2>&1 &
    broker=$!
    pids+=("$broker")
    wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1
}
start_broker
sub() { mosquitto_sub -h 127.0.0.1 -p "$port" "$@"; }
retained() { sub -t "$1" -C 1 -W 5 2>/dev/null; }
is() { [ "$(retained "$1")" = "$2" ]; }

# Three modules, each on a simulator steered through its standard input.
start_sim() {   # N COMn OPTIONS...
    local n=$1 com=$2; shift 2
    mkfifo "$work/sim$n.in"
    "$simulator" --port "$com" --rate 10 --stdin-control "$@" < "$work/sim$n.in" > "$work/sim$n.out" &
    pids+=($!)
    eval "exec $((n + 2))> \"$work/sim$n.in\""
    wait_for "simulator $n" test -e "$XDG_DATA_HOME/electronic-fuse/ports/$com"
}
sim() { echo "$2" >&$(($1 + 2)); }
start_sim 1 COM11 --variant 17 --currents 100,200,300,400 --max 110,210,310,410 --uin 2400 --uin-min 2300
start_sim 2 COM12 --variant 11 --currents 50,60,0,0 --status1 01
start_sim 3 COM13 --variant 15 --status2 02


start_serve() {   # LOG
    "$efusectl" serve K1=COM11 K2=COM12 K3=COM13 --mqtt "mqtt://127.0.0.1:$port" --topic plant/c1 \
        --interval 0 --ha-discovery --metrics "127.0.0.1:$metrics" --verbose 2> "$work/$1" &
    serve=$!
    pids+=("$serve")
}
start_serve serve1.err
for k in K1 K2 K3; do wait_for "$k online" is "plant/c1/$k/availability" online; done
is plant/c1/availability online || fail "the service is not online"

# The retained state of each module is the telegram its simulator sends.
check_state() {   # N MODULE
    sim "$1" telegram
    wait_for "simulator $1's telegram" grep -q '^E4' "$work/sim$1.out"
    retained "plant/c1/$2/state" > "$work/state$1"
    state_is_telegram "$(grep '^E4' "$work/sim$1.out" | tail -n 1)" "$work/state$1" || fail "state of $2: $(cat "$work/state$1")"
}
check_state 1 K1
check_state 2 K2
check_state 3 K3

# Discovery: valid JSON naming topics that exist; none for the two-channel module's channel 3.
sub -t 'homeassistant/#' --retained-only -W 3 -v > "$work/discovery" 2>/dev/null || true
sub -t 'plant/#' --retained-only -W 3 -v > "$work/topics" 2>/dev/null || true
$python - "$work/discovery" "$work/topics" <<'PY' || fail "discovery"
import json, sys
topics = {line.split(" ", 1)[0] for line in open(sys.argv[2])}
configs = {}
for line in open(sys.argv[1]):
    topic, payload = line.rstrip("\n").split(" ", 1)
    configs[topic] = json.loads(payload)
for topic, c in configs.items():
    assert c["state_topic"] in topics, (topic, c["state_topic"])
    for a in c["availability"]:
        assert a["topic"] in topics, (topic, a)
    assert c["unique_id"] and c["device"]["identifiers"], topic
names = {t.split("/")[2]: 0 for t in configs}
assert len(names) == 3, names
assert any(t.endswith("efuse_plant_c1_K1/current4/config") for t in configs)
assert not any(t.endswith("efuse_plant_c1_K2/current3/config") for t in configs)
assert sum(t.endswith("/config") for t in configs) == 20 + 12 + 20, len(configs)
PY

# /metrics as Prometheus reads it.
$python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())" \
    > "$work/metrics" || fail "no /metrics"
promtool check metrics < "$work/metrics" || fail "promtool: $(promtool check metrics < "$work/metrics" 2>&1)"
grep -q '^efuse_current_amperes{module="K1",channel="4"} 4$' "$work/metrics" || fail "no current of K1 channel 4"
grep -q '^efuse_up{module="K2"} 1$' "$work/metrics" || fail "K2 not up"

# A device that vanishes and comes back.
sim 2 vanish
wait_for "K2 offline" is plant/c1/K2/availability offline
sim 2 appear
wait_for "K2 online again" is plant/c1/K2/availability online

# A line that stays but falls silent: offline after 2 s, blanked by the watchdog (efuse_up 0);
# back with its telegrams.
metric() {   # LINE
    $python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())" \
        | grep -q "^$1\$"
}
sim 2 "rate 0"
wait_for "K2 offline while silent" is plant/c1/K2/availability offline
wait_for "K2 not up while silent" metric 'efuse_up{module="K2"} 0'
is plant/c1/K1/availability online || fail "K1 went offline with K2"
sim 2 "rate 10"
wait_for "K2 online with telegrams again" is plant/c1/K2/availability online
wait_for "K2 up again" metric 'efuse_up{module="K2"} 1'

# A module swapped for a four-channel one: the state and the discovery follow it.
sim 2 "variant 17"
wait_for "K2's state with four channels" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t plant/c1/K2/state -C 1 -W 5 | grep -q '\"variant\":\"FourChannel10A\".*\"channel\":4'"
wait_for "K2's discovery of channel 3" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t homeassistant/sensor/efuse_plant_c1_K2/current3/config -C 1 -W 5 | grep -q '\"model\":\"FourChannel10A\"'"

# The broker goes away; lamps change meanwhile; the metrics show each state reached.
lamp() {   # LAMP VALUE
    $python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())" \
        | grep -q "^efuse_lamp{lamp=\"$1\",module=\"K1\"} $2\$"
}
kill "$broker"; wait "$broker" 2>/dev/null || true
sim 1 "status1 01"; wait_for "overcurrent1 on" lamp overcurrent1 1
sim 1 "status1 00"; wait_for "overcurrent1 off" lamp overcurrent1 0
sim 1 "status1 02"; wait_for "tripped1 on" lamp tripped1 1
# Back when serve has just begun to wait 4 s: the subscriber is in before serve comes back.
wait_for "serve's back-off of 4 s" grep -q 'Next attempt in 4 s' "$work/serve1.err"
start_broker
mosquitto_sub -h 127.0.0.1 -p "$port" -i events-subscriber -q 1 -t 'plant/c1/+/event' -v > "$work/events" &
pids+=($!)
wait_for "the event subscriber" grep -q 'events-subscriber 1 plant/c1/+/event' "$work/broker.log"
wait_for "the outage's three events" sh -c "[ \$(grep -c '^plant/c1/K1/event' '$work/events') -ge 3 ]"
grep '^plant/c1/K1/event' "$work/events" | cut -d' ' -f2 > "$work/k1events"
$python - "$work/k1events" <<'PY' || fail "events: $(cat "$work/k1events")"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
assert [(e["lamp"], e["on"]) for e in events] == [("overcurrent1", True), ("overcurrent1", False), ("tripped1", True)], events
assert [e["time"] for e in events] == sorted(e["time"] for e in events)
PY
wait_for "the state republished" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t plant/c1/K1/state -C 1 -W 5 | grep -q '\"tripped\":true'"
is plant/c1/availability online || fail "the service is not online again"

# Killed: the will says offline.
kill -9 "$serve"; wait "$serve" 2>/dev/null || true
wait_for "the will" is plant/c1/availability offline

# SIGTERM: a clean end, every module offline.
start_serve serve2.err
wait_for "K1 online after the restart" is plant/c1/K1/availability online
wait_for "the service online" is plant/c1/availability online
kill -TERM "$serve"
status=0; wait "$serve" || status=$?
[ "$status" = 0 ] || fail "SIGTERM ended serve with $status"
for k in K1 K2 K3; do is "plant/c1/$k/availability" offline || fail "$k not offline after SIGTERM"; done
is plant/c1/availability offline || fail "the service not offline after SIGTERM"
grep -q 'K2: Connection lost' "$work/serve1.err" || fail "the lost device was not logged"
[ "$(grep -c 'The connection was lost' "$work/serve1.err")" = 1 ] || fail "the broker's loss was not said once"

# --all: every COM link in the ports folder, and a module dropped when its link goes.
"$efusectl" serve --all --mqtt "mqtt://127.0.0.1:$port" --topic plant/all 2> "$work/serve3.err" &
serve=$!
pids+=("$serve")
for c in COM11 COM12 COM13; do wait_for "$c found by --all" is "plant/all/$c/availability" online; done
sim 3 vanish
wait_for "COM13 dropped" is plant/all/COM13/availability offline
wait_for "--all to say COM13 went" grep -q 'COM13: gone' "$work/serve3.err"
# Nothing but its own words, also around the broker's outage (no warning of Qt's).
grep -h -v '^efusectl: ' "$work"/serve*.err && fail "serve said more than its own lines"
echo "PASS: three modules through mosquitto on 127.0.0.1:$port"
