#!/bin/bash
# A module's configuration through efusectl serve, as a plant engineer meets it: a real
# mosquitto, simulated modules that keep what they are written (single-port K1, two-channel
# K2, two-port K3), and what reaches them. The published configuration equals each module's
# bytes; a write by name and by file is read back; every guard (not allowed, a retained
# request left on the broker, invalid values, a stale revision, MQTT 5's retain flag) refuses
# with nothing on the module's line; results come in order, on the MQTT 5 response topic with
# the correlation data; a module that ignores requests fails after the retries and stays
# online; the audit line and the counter are there.
#   tests/serve/serve-config.sh EFUSECTL FUSE_SIMULATOR
set -eu
efusectl=$1
simulator=$2
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work"/serve*.err
    echo "--- results:"; cat "$work/results"
    for n in 1 2 3; do echo "--- simulator $n:"; tail -n 20 "$work/sim$n.out"; done
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
port=$(free_port)
metrics=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" > "$work/mosquitto.conf"
"${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1
sub() { mosquitto_sub -h 127.0.0.1 -p "$port" "$@"; }
pub() { mosquitto_pub -h 127.0.0.1 -p "$port" -q 1 "$@"; }
retained() { sub -t "$1" -C 1 -W 5 2>/dev/null; }
scrape() { $python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())"; }

start_sim() {   # N COMn OPTIONS...
    local n=$1 com=$2; shift 2
    mkfifo "$work/sim$n.in"
    "$simulator" --port "$com" --rate 10 --stdin-control "$@" < "$work/sim$n.in" > "$work/sim$n.out" &
    pids+=($!)
    eval "exec $((n + 2))> \"$work/sim$n.in\""
    wait_for "simulator $n" test -e "$XDG_DATA_HOME/electronic-fuse/ports/$com"
}
# simcmd N COMMAND: what the simulator answers, without its closing "ok".
simcmd() {
    local n=$1 before
    before=$(wc -l < "$work/sim$n.out")
    echo "$2" >&$(($1 + 2))
    wait_for "simulator $n: $2" sh -c "tail -n +$((before + 1)) '$work/sim$n.out' | grep -qx ok"
    tail -n +$((before + 1)) "$work/sim$n.out" | sed '/^ok$/,$d'
}
stored() { simcmd "$1" config-show | tr -d ' ' | tr 'A-F' 'a-f'; }
# Configuration requests the module has received (FF ...), since the last call.
requests() { simcmd "$1" received | grep '^FF' || true; }

start_sim 1 COM14 --variant 17
start_sim 2 COM15 --variant 11
start_sim 3 COM16 --variant 15

# A retained request left on the broker before serve starts: never acted on.
pub -r -t plant/K1/config/set -m '{"id":"left-over","config":{"limits":[1,1,1,1]}}'

start_serve() {   # LOG OPTIONS...
    local log=$1; shift
    "$efusectl" serve K1=COM14 K2=COM15 K3=COM16 --mqtt "mqtt://127.0.0.1:$port" --topic plant \
        --metrics "127.0.0.1:$metrics" "$@" 2> "$work/$log" &
    serve=$!
    pids+=("$serve")
}
# Started directly (not through the function sub), so that $! is mosquitto_sub itself.
mosquitto_sub -h 127.0.0.1 -p "$port" -t 'plant/+/config/result' -v > "$work/results" &
pids+=($!)
mosquitto_sub -h 127.0.0.1 -p "$port" -t 'plant/+/availability' -v > "$work/availability" &
pids+=($!)
start_serve serve1.err --allow-write K1,K3
for k in K1 K2 K3; do wait_for "$k's configuration" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t plant/$k/config -C 1 -W 5 | grep -q revision"; done

# result ID: the result message of the request with this id.
result() { wait_for "result of $1" grep -q "\"id\":\"$1\"" "$work/results"; grep "\"id\":\"$1\"" "$work/results" | head -n 1 | cut -d' ' -f2-; }
field() { $python -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }

echo "== the left-over retained request was refused, nothing reached K1"
r=$(result left-over)
[ "$(field "$r" result)" = refused ] && field "$r" reason | grep -q retained || fail "left-over: $r"
[ "$(stored 1)" = aaaad6aac00f9f ] || fail "K1 was changed by a retained request: $(stored 1)"

echo "== the published configuration is each module's"
for n in 1 2 3; do
    c=$(retained "plant/K$n/config")
    [ "$(field "$c" revision)" = "$(stored $n)" ] || fail "K$n: revision $(field "$c" revision), module $(stored $n)"
done
c=$(retained plant/K1/config)
$python - "$c" <<'PY' || fail "K1's configuration: $c"
import json, sys
c = json.loads(sys.argv[1])
assert c["variant"] == "FourChannel10A" and c["limits"] == [10, 10, 10, 10] and c["power_good"] == 21.4, c
assert c["trip_delay"] == 100 and c["allow_programming"] is True, c
assert c["outputs"] == [{"events": ["tripped1", "tripped2", "tripped3", "tripped4"], "inverted": True}], c
assert c["file"] == "config\r\nAA,AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n", c
PY
c=$(retained plant/K2/config)
$python - "$c" <<'PY' || fail "K2's configuration: $c"
import json, sys
c = json.loads(sys.argv[1])
assert c["variant"] == "TwoChannel6A" and len(c["limits"]) == 2, c
PY
c=$(retained plant/K3/config)
$python - "$c" <<'PY' || fail "K3's configuration: $c"
import json, sys
c = json.loads(sys.argv[1])
assert c["variant"] == "FourChannelTwoPort" and c["limits"] == [8, 8, 8, 8] and c["trip_times"] == [0.1] * 4, c
assert len(c["outputs"]) == 2 and "trip_delay" not in c, c
assert c["file"] == "config\r\n88,88,D6,00,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n", c
PY
for n in 1 2 3; do requests $n > /dev/null; done

echo "== a write by name, read back"
pub -t plant/K1/config/set -m '{"id":"by-name","config":{"limits":[6,"off",1,10],"trip_delay":0.5,"outputs":[{"events":["tripped1","device_fault"]}]}}'
r=$(result by-name)
[ "$(field "$r" result)" = ok ] || fail "by-name: $r"
# 6 A, off, 1 A, 10 A; tripped1; device fault, inverted, programming allowed; 0.5 s.
[ "$(stored 1)" = 06a1d602c20013 ] || fail "K1 holds $(stored 1), result $r"
[ "$(field "$r" revision)" = "$(stored 1)" ] || fail "revision $(field "$r" revision), module $(stored 1)"
wait_for "the new configuration published" sh -c "mosquitto_sub -h 127.0.0.1 -p $port -t plant/K1/config -C 1 -W 5 | grep -q '\"limits\":\[6,\"off\",1,10\]'"
grep -q 'K1: configuration request by-name: limits: \[10,10,10,10\] -> \[6,"off",1,10\].*result: ok' "$work/serve1.err" \
    || fail "no audit line for by-name"

echo "== a write by file, read back (two-port)"
file='config\r\n12,00,F0,42,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n'
pub -t plant/K3/config/set -m "{\"id\":\"by-file\",\"file\":\"$file\"}"
r=$(result by-file)
[ "$(field "$r" result)" = ok ] || fail "by-file: $r"
[ "$(stored 3)" = 1200f0028008c04200 ] || fail "K3 holds $(stored 3)"

echo "== refused, with nothing on the module's line"
requests 1 > /dev/null
requests 2 > /dev/null
refused() {   # ID TOPIC PAYLOAD REASON
    pub -t "$2" -m "$3"
    local r; r=$(result "$1")
    [ "$(field "$r" result)" = refused ] || fail "$1: $r"
    field "$r" reason | grep -qF "$4" || fail "$1: reason $(field "$r" reason), wanted $4"
}
refused not-allowed plant/K2/config/set '{"id":"not-allowed","config":{"limits":[1,1]}}' "not allowed"
refused limit plant/K1/config/set '{"id":"limit","config":{"limits":[11,1,1,1]}}' "limits, channel 1: 11 A"
refused threshold-low plant/K1/config/set '{"id":"threshold-low","config":{"power_good":19.9}}' "power_good: 19.9 V is outside"
refused threshold-step plant/K1/config/set '{"id":"threshold-step","config":{"power_good":21.45}}' "0.1 V steps"
refused trip-delay plant/K1/config/set '{"id":"trip-delay","config":{"trip_delay":3}}' "trip_delay: 3 s"
refused trip-time plant/K3/config/set '{"id":"trip-time","config":{"limits":[3,8,8,8],"trip_times":[1.5,null,null,null]}}' "not offered with 3 A"
refused unknown plant/K1/config/set '{"id":"unknown","config":{},"force":true}' 'unknown field "force"'
refused other-family plant/K1/config/set "{\"id\":\"other-family\",\"file\":\"$file\"}" "a two-port file"
refused bad-file plant/K1/config/set '{"id":"bad-file","file":"config\r\nAA;AA,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n"}' "C1"
pub -t plant/K1/config/set -m '{"id":"malformed",'
wait_for "the malformed request's result" grep -q '"reason":"malformed JSON' "$work/results"
$python -c 'import sys; sys.stdout.write("{\"id\":\"large\",\"config\":{},\"x\":\"" + "y" * 70000 + "\"}")' > "$work/large"
pub -t plant/K1/config/set -f "$work/large"
wait_for "the large request's result" grep -q 'larger than 64 KiB' "$work/results"
# A request checked before anything is sent: the modules received nothing.
[ -z "$(requests 1)" ] || fail "K1 received a request for a refused one"
[ -z "$(requests 2)" ] || fail "K2 received a request though not allowed"

echo "== expect: stale refused as changed, current written"
rev=$(field "$(retained plant/K1/config)" revision)
pub -t plant/K1/config/set -m '{"id":"stale","config":{"power_good":20},"expect":"aaaad6aac00f9f"}'
r=$(result stale)
[ "$(field "$r" result)" = changed ] || fail "stale: $r"
[ "$(stored 1)" = "$rev" ] || fail "K1 changed by a stale request"
pub -t plant/K1/config/set -m "{\"id\":\"current\",\"config\":{\"power_good\":20},\"expect\":\"$rev\"}"
r=$(result current)
[ "$(field "$r" result)" = ok ] || fail "current: $r"

echo "== two requests back to back: carried out in order"
pub -t plant/K1/config/set -m '{"id":"first","config":{"power_good":22}}'
pub -t plant/K1/config/set -m '{"id":"second","config":{"power_good":23}}'
result second > /dev/null
first=$(grep -n '"id":"first"' "$work/results" | cut -d: -f1)
second=$(grep -n '"id":"second"' "$work/results" | cut -d: -f1)
[ "$first" -lt "$second" ] || fail "results out of order"
[ "$(stored 1 | cut -c5-6)" = e6 ] || fail "the second request is not the last written: $(stored 1)"

echo "== a get: read afresh, published, a result; the reply is no state"
# A two-port reply has the shape of a status telegram: taken as one it would be published as a
# state with the configuration's bytes for values (the simulator's input voltage is 24.10 V).
mosquitto_sub -h 127.0.0.1 -p "$port" -t plant/K3/state > "$work/k3states" &
pids+=($!)
pub -t plant/K2/config/get -m '{"id":"get"}'
[ "$(field "$(result get)" result)" = ok ] || fail "get: $(result get)"
for i in 1 2 3; do
    pub -t plant/K3/config/get -m "{\"id\":\"get3-$i\"}"
    [ "$(field "$(result get3-$i)" result)" = ok ] || fail "get3-$i: $(result get3-$i)"
done
wait_for "K3's states after the gets" sh -c "[ \$(wc -l < '$work/k3states') -gt 3 ]"
$python - "$work/k3states" <<'PY' || fail "a state of K3 is no telegram: $(cat "$work/k3states")"
import json, sys
for line in open(sys.argv[1]):
    s = json.loads(line)
    assert s["uin"] == 24.1 and s["variant"] == "FourChannelTwoPort", s
PY

echo "== a module that ignores requests: failed after the retries, monitored throughout"
simcmd 1 "config-mute on" > /dev/null
: > "$work/availability"
mosquitto_sub -h 127.0.0.1 -p "$port" -t plant/K1/state -v > "$work/states" &
pids+=($!)
requests 1 > /dev/null
pub -t plant/K1/config/set -m '{"id":"mute","config":{"power_good":21}}'
r=$(result mute)
[ "$(field "$r" result)" = failed ] || fail "mute: $r"
[ "$(requests 1 | grep -c '^FF FC$')" = 13 ] || fail "not the first attempt and 12 retries"
simcmd 1 "config-mute off" > /dev/null
before=$(wc -l < "$work/states")
wait_for "K1's state after the failed request" sh -c "[ \$(wc -l < '$work/states') -gt $before ]"
! grep -q 'K1/availability offline' "$work/availability" || fail "K1 went offline during the exchange"

echo "== efusectl read and write --verify through the broker; locally the port names the way"
set +e
"$efusectl" read COM16 > /dev/null 2> "$work/local.err"; status=$?
set -e
[ $status = 7 ] && grep -q 'efusectl serve (process [0-9]*) holds the port: .*--mqtt' "$work/local.err" \
    || fail "local read of a served port: $status $(cat "$work/local.err")"
through() { "$efusectl" "$@" --mqtt "mqtt://127.0.0.1:$port" --topic plant; }
through read K3 -o "$work/K3.txt" || fail "read through serve"
printf 'config\r\n12,00,F0,42,00;\r\n02,80,08,C0;\r\nAE081DDD12F256\r\n' | cmp - "$work/K3.txt" || fail "K3.txt: $(cat -A "$work/K3.txt")"
sed 's/^12,00,F0,42,00;/88,11,D6,00,00;/' "$work/K3.txt" > "$work/K3-new.txt"
through write K3 "$work/K3-new.txt" --verify 2> "$work/write.err" || fail "write through serve: $(cat "$work/write.err")"
grep -q 'Read back: every field matches' "$work/write.err" || fail "write: $(cat "$work/write.err")"
[ "$(stored 3)" = 8811d6028008c00000 ] || fail "K3 holds $(stored 3)"
set +e
through write K2 "$work/K3-new.txt" 2> "$work/write.err"; status=$?
set -e
[ $status = 5 ] || fail "a two-port file for K2: $status $(cat "$work/write.err")"
set +e
printf 'config\r\n66,66,D6,07;\r\nAA,C0;\r\nAE081DDD12F256\r\n' > "$work/K2.txt"
through write K2 "$work/K2.txt" 2> "$work/write.err"; status=$?
set -e
[ $status = 7 ] && grep -q 'not allowed' "$work/write.err" || fail "K2 not allowed: $status $(cat "$work/write.err")"

echo "== the counter"
scrape > "$work/metrics"
grep -q 'efuse_config_writes_total{module="K1",result="ok"} [1-9]' "$work/metrics" || fail "no ok count"
grep -q 'efuse_config_writes_total{module="K1",result="refused"} [1-9]' "$work/metrics" || fail "no refused count"
grep -q 'efuse_config_writes_total{module="K1",result="failed"} 1' "$work/metrics" || fail "no failed count"
grep -q 'efuse_config_age_seconds{module="K3"}' "$work/metrics" || fail "no configuration age"
kill "$serve"
wait "$serve" 2>/dev/null || true

echo "== MQTT 5: the result on the response topic with the correlation data; a retained publication refused"
start_serve serve2.err --allow-write all --mqtt-version 5
wait_for "serve with MQTT 5" grep -q 'connected' "$work/serve2.err"
mosquitto_sub -h 127.0.0.1 -p "$port" -V mqttv5 -t answers/me -F '%D %p' > "$work/answers" &
pids+=($!)
# The request goes out once this serve knows K2 (its configuration read) and the subscriber
# is seen to get messages (results are not retained).
wait_for "K2's configuration" sh -c "grep -q 'K2: Receiving' '$work/serve2.err' && mosquitto_sub -h 127.0.0.1 -p $port -t plant/K2/config -C 1 -W 5 | grep -q revision"
wait_for "the response topic's subscription" sh -c \
    "mosquitto_pub -h 127.0.0.1 -p $port -V mqttv5 -t answers/me -m probe; grep -q probe '$work/answers'"
mosquitto_pub -h 127.0.0.1 -p "$port" -V mqttv5 -q 1 -t plant/K2/config/set \
    -D publish response-topic answers/me -D publish correlation-data c0ffee \
    -m '{"id":"v5","config":{"limits":[3,"off"]}}'
wait_for "the answer on the response topic" grep -q '"id":"v5"' "$work/answers"
grep -q '^c0ffee .*"result":"ok"' "$work/answers" || fail "answer: $(cat "$work/answers")"
mosquitto_pub -h 127.0.0.1 -p "$port" -V mqttv5 -q 1 -r -t plant/K2/config/set -m '{"id":"v5-retained","config":{"limits":[1,1]}}'
r=$(result v5-retained)
[ "$(field "$r" result)" = refused ] && field "$r" reason | grep -q retained || fail "v5-retained: $r"
[ "$(stored 2)" = "$(field "$(result v5)" revision)" ] || fail "K2 changed by a retained request"
pub -r -t plant/K2/config/set -n   # the retained request cleared
echo "serve-config: passed"
