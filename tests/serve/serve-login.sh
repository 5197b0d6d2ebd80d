#!/bin/bash
# efusectl serve against a broker that wants a login, as plants run theirs: a real mosquitto
# with a password file on a plain and a TLS listener (certificates made here). A wrong
# password is said once with the broker's reason and nothing is published; the right one from
# --password-file connects with MQTT 5 and with mqtts:// and --cafile; a CA that did not sign
# the broker's certificate is refused with the reason.
#   tests/serve/serve-login.sh EFUSECTL FUSE_SIMULATOR
set -eu
efusectl=$1
simulator=$2
. "$(dirname "$0")/broker-test-lib.sh"
show_logs() {
    echo "--- serve's logs:"; tail -n 20 "$work"/serve*.err
    echo "--- the broker's log:"; tail -n 40 "$work/broker.log"
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
plain=$(free_port)
tls=$(free_port)

# A CA, the broker's certificate for localhost and 127.0.0.1, and a second CA that signed nothing.
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=plant-ca -keyout ca.key -out ca.pem 2> openssl.log
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca -keyout other.key -out other.pem 2>> openssl.log
openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout broker.key -out broker.csr 2>> openssl.log
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > san.ext
openssl x509 -req -in broker.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext -out broker.pem 2>> openssl.log
cd - > /dev/null

touch "$work/passwords"
mosquitto_passwd -b "$work/passwords" cabinet right-secret
mosquitto_passwd -b "$work/passwords" reader reader-secret
# Started as root, mosquitto reads its files as the user mosquitto.
chmod a+rX "$work" "$work"/passwords "$work"/*.pem "$work"/*.key
cat > "$work/mosquitto.conf" <<EOF
per_listener_settings false
allow_anonymous false
password_file $work/passwords
listener $plain 127.0.0.1
listener $tls 127.0.0.1
cafile $work/ca.pem
certfile $work/broker.pem
keyfile $work/broker.key
log_type all
EOF
"${MOSQUITTO:-mosquitto}" -c "$work/mosquitto.conf" >> "$work/broker.log" 2>&1 &
pids+=($!)
wait_for "the broker" mosquitto_pub -h 127.0.0.1 -p "$plain" -u reader -P reader-secret -t probe -m up -q 1
retained() { mosquitto_sub -h 127.0.0.1 -p "$plain" -u reader -P reader-secret -t "$1" -C 1 -W 2 2>/dev/null; }

mkfifo "$work/sim.in"
"$simulator" --port COM19 --rate 10 --stdin-control < "$work/sim.in" > "$work/sim.out" &
pids+=($!)
exec 3> "$work/sim.in"
wait_for "the simulator" test -e "$XDG_DATA_HOME/electronic-fuse/ports/COM19"

serve() {   # LOG TOPIC OPTIONS...: efusectl serve K1=COM19 in the background
    local log=$1 topic=$2; shift 2
    "$efusectl" serve K1=COM19 --topic "$topic" --interval 0 "$@" 2> "$work/$log" &
    last=$!
    pids+=("$last")
}
stop() { kill "$last"; wait "$last" 2>/dev/null || true; }

# A wrong password: the broker's reason, said once across the attempts; nothing published.
printf 'wrong-secret\n' > "$work/wrong"
serve serve-wrong.err wrong --mqtt "mqtt://cabinet@127.0.0.1:$plain" --password-file "$work/wrong"
wait_for "two refused attempts" sh -c "[ \$(grep -c 'disconnected, not authorised' '$work/broker.log') -ge 2 ]"
wait_for "the module read meanwhile" grep -qs "K1: Receiving" "$work/serve-wrong.err"
[ "$(grep -ci 'not authori' "$work/serve-wrong.err")" = 1 ] || fail "the refusal not said exactly once: $(cat "$work/serve-wrong.err")"
retained wrong/K1/state > /dev/null && fail "published with a wrong password"
stop

# A name that does not resolve: the resolver's reason, said once; the module read meanwhile.
serve serve-name.err noname --mqtt "mqtt://no-such-broker.invalid:$plain"
wait_for "the lookup's failure" grep -qs "Broker no-such-broker.invalid:$plain: .*Next attempt in" "$work/serve-name.err"
wait_for "the module read meanwhile" grep -qs "K1: Receiving" "$work/serve-name.err"
stop

# The right password, from a file, with MQTT 5; the broker by name, looked up off the thread.
printf 'right-secret\n' > "$work/right"
serve serve-v5.err v5 --mqtt "mqtt://cabinet@localhost:$plain" --password-file "$work/right" --mqtt-version 5
wait_for "the state with MQTT 5" sh -c "retained() { mosquitto_sub -h 127.0.0.1 -p $plain -u reader -P reader-secret -t \"\$1\" -C 1 -W 2 2>/dev/null; }; retained v5/K1/state | grep -q '\"variant\"'"
grep -q "connected" "$work/serve-v5.err" || fail "no word of the connection: $(cat "$work/serve-v5.err")"
stop

# TLS with the plant's CA: connected; the secret never on the command line.
serve serve-tls.err tls --mqtt "mqtts://cabinet@localhost:$tls" --cafile "$work/ca.pem" --password-file "$work/right"
wait_for "the state over TLS" sh -c "mosquitto_sub -h 127.0.0.1 -p $plain -u reader -P reader-secret -t tls/K1/state -C 1 -W 2 2>/dev/null | grep -q '\"variant\"'"
stop

# TLS with a CA that did not sign the broker's certificate: refused with a reason, not published.
serve serve-ca.err badca --mqtt "mqtts://cabinet@localhost:$tls" --cafile "$work/other.pem" --password-file "$work/right"
wait_for "the refusal of the certificate" grep -qsi "broker" "$work/serve-ca.err"
wait_for "the module read meanwhile" grep -qs "K1: Receiving" "$work/serve-ca.err"
retained badca/K1/state > /dev/null && fail "published to a broker whose certificate the CA did not sign"
grep -qi "TLS error occurred: certificate verify failed" "$work/serve-ca.err" || fail "not OpenSSL's reason: $(cat "$work/serve-ca.err")"
stop
# Nothing but its own words: no warning of Qt's (a notifier left on a closed socket).
grep -h -v '^efusectl: ' "$work"/serve-*.err && fail "serve said more than its own lines"
echo "serve-login: all checks passed"
