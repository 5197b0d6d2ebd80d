#!/bin/bash
# SIGHUP reads serve's configuration file again, as systemctl reload does: a removed module goes
# offline with its discovery removed and its port released, an added one starts, an unchanged
# one keeps its open line and never goes offline; a file with a fault changes nothing and is
# logged with its line; a new prefix reconnects. A real mosquitto on a free loopback port and
# three simulators.
#   tests/serve/serve-reload.sh EFUSECTL FUSE_SIMULATOR
set -eu
efusectl=$1
simulator=$2
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work/serve.err"
    echo "--- the configuration:"; cat "$conf"
    echo "--- K1's availability as a subscriber saw it:"; cat "$work/k1"
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
port=$(free_port)
metrics=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" > "$work/mosquitto.conf"
"${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1
retained() { mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 3 2>/dev/null; }
is() { [ "$(retained "$1")" = "$2" ]; }
metric_names() {
    $python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())" \
        | grep -o 'module="[^"]*"' | sort -u | tr '\n' ' '
}
metrics_are() { [ "$(metric_names)" = "$1" ]; }
ports=$XDG_DATA_HOME/electronic-fuse/ports
for n in 4 5 6; do
    "$simulator" --port "COM1$n" --rate 10 > /dev/null &
    pids+=($!)
    wait_for "simulator COM1$n" test -e "$ports/COM1$n"
done
# The descriptor through which serve holds a simulator's line, if it does.
line_fd() {   # COMn
    local pty fd
    pty=$(readlink -f "$ports/$1")
    for fd in /proc/"$serve"/fd/*; do
        [ "$(readlink "$fd")" = "$pty" ] && { basename "$fd"; return 0; }
    done
    return 1
}

conf=$work/serve.conf
configure() {   # MODULE... : the file with these module lines
    {
        echo "# written by the test"
        echo "mqtt mqtt://127.0.0.1:$port"
        echo "topic ${topic}"
        echo "ha-discovery"
        echo "metrics 127.0.0.1:$metrics"
        for m in "$@"; do echo "module $m"; done
    } > "$conf"
}
topic=plant/r
configure K1=COM14 K2=COM15
"$efusectl" serve --config "$conf" 2> "$work/serve.err" &
serve=$!
pids+=("$serve")
for k in K1 K2; do wait_for "$k online" is "plant/r/$k/availability" online; done
wait_for "K2's discovery" sh -c "[ -n \"\$(mosquitto_sub -h 127.0.0.1 -p $port -t homeassistant/sensor/efuse_plant_r_K2/current1/config -C 1 -W 3)\" ]"
k1fd=$(line_fd COM14) || fail "K1's line is not open"
line_fd COM15 > /dev/null || fail "K2's line is not open"
# Every availability message of K1 from here on.
mosquitto_sub -h 127.0.0.1 -p "$port" -t plant/r/K1/availability > "$work/k1" &
pids+=($!)
wait_for "K1's subscriber" grep -q online "$work/k1"

# K2 removed, K3 added, K1 kept.
configure K1=COM14 K3=COM16
kill -HUP "$serve"
wait_for "K3 online" is plant/r/K3/availability online
wait_for "K2 offline" is plant/r/K2/availability offline
wait_for "the reload's log line" grep -q 'Configuration read again: 2 modules, 1 added, 1 removed' "$work/serve.err"
[ -z "$(mosquitto_sub -h 127.0.0.1 -p "$port" -t 'homeassistant/+/efuse_plant_r_K2/+/config' --retained-only -W 2 2>/dev/null)" ] \
    || fail "K2's discovery is still there"
wait_for "K2's port released" sh -c "! ls -l /proc/$serve/fd | grep -q -- \"-> $(readlink -f "$ports/COM15")\$\""
[ "$(line_fd COM14)" = "$k1fd" ] || fail "K1's line was opened again"
wait_for "the metrics without K2" metrics_are 'module="K1" module="K3" '

# A file with a fault (and without K1): nothing changes, the line is named.
configure K3=COM16
echo "interval fast" >> "$conf"
kill -HUP "$serve"
wait_for "the fault logged" grep -q "Configuration not taken, the running one stays: $conf, line 7: " "$work/serve.err"
kill -0 "$serve" || fail "a faulty file ended serve"
is plant/r/K1/availability online || fail "K1 offline after a faulty file"
[ "$(line_fd COM14)" = "$k1fd" ] || fail "K1's line was touched by a faulty file"
# K1 was never announced offline.
sort -u "$work/k1" | grep -qvx online && fail "K1 went offline meanwhile"

# A new prefix: the modules move to it, offline under the old one; the lines stay open.
topic=plant/r2
configure K1=COM14 K3=COM16
kill -HUP "$serve"
for k in K1 K3; do wait_for "$k online under the new prefix" is "plant/r2/$k/availability" online; done
wait_for "the service online under the new prefix" is plant/r2/availability online
for t in plant/r/K1 plant/r/K3 plant/r; do is "$t/availability" offline || fail "$t not offline after the move"; done
[ -z "$(mosquitto_sub -h 127.0.0.1 -p "$port" -t 'homeassistant/+/efuse_plant_r_K1/+/config' --retained-only -W 2 2>/dev/null)" ] \
    || fail "K1's discovery under the old prefix is still there"
[ "$(line_fd COM14)" = "$k1fd" ] || fail "K1's line was opened again for the new prefix"

kill -TERM "$serve"
status=0; wait "$serve" || status=$?
[ "$status" = 0 ] || fail "SIGTERM ended serve with $status"
for t in plant/r2/K1 plant/r2/K3 plant/r2; do is "$t/availability" offline || fail "$t not offline at the end"; done
grep -h -v '^efusectl: ' "$work/serve.err" && fail "serve said more than its own lines"
echo "PASS: modules added, removed and kept, a faulty file and a new prefix, by SIGHUP"
