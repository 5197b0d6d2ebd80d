#!/bin/bash
# efusectl serve's refusals and its files, without a device or a broker: exit status 2 with
# the reason for bad options and configuration files (naming the line), --check-config on the
# installed configuration file, the metrics port in use, and the service unit as systemd
# reads it (systemd-analyze verify).
#   tests/serve/serve-usage.sh EFUSECTL SOURCE_DIR
set -u
efusectl=$(realpath "$1")
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
export LANG=C LC_ALL=C XDG_DATA_HOME=$work/data
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS TEXT ARGS...: the exit status, and TEXT in what it printed.
expect() {
    local status=$1 text=$2; shift 2
    local out got
    out=$("$efusectl" serve "$@" 2>&1); got=$?
    if [ "$got" != "$status" ] || ! grep -qF -- "$text" <<< "$out"; then
        fail "serve $*: status $got (not $status), said: $out"
    fi
}
expect 2 'does not start with mqtt://' COM3 --mqtt broker.plant
expect 2 'Broker address "mqtt://broker:99999": Invalid port' COM3 --mqtt mqtt://broker:99999
expect 2 'wildcard' COM3 --topic 'a/+'
expect 2 'is no interval' COM3 --interval fast
expect 2 'contains "/"' a/b=COM3
expect 2 'given twice' K=COM3 K=COM4
expect 2 'No module given' --mqtt mqtt://broker

# Configuration files: good, and bad with the line named.
printf '# cabinet 1\nmodule K1=COM3\nmodule K2=/dev/ttyUSB0\nmqtt mqtt://broker.plant\ntopic plant/cabinet1\ninterval 0.5\n' > "$work/good.conf"
expect 0 'good (2 modules)' --check-config "$work/good.conf"
printf 'module K1=COM3\n\nmqtt mqtt://broker.plant\ntopic plant//cabinet1\n' > "$work/bad.conf"
printf 'module K1=COM3\n' > "$work/one.conf"
expect 0 'one.conf: good (1 module).' --check-config "$work/one.conf"
expect 2 "bad.conf, line 4: The topic prefix \"plant//cabinet1\" has an empty level" --check-config "$work/bad.conf"
printf 'module K1=COM3\ninterval 1,5\n' > "$work/comma.conf"
expect 2 'comma.conf, line 2: "1,5" is no interval' --check-config "$work/comma.conf"
expect 2 'no such file' --check-config "$work/missing.conf"
# The installed file has every option commented out: nothing to watch until one is set.
expect 2 'No module given' --check-config "$src/packaging/serve.conf"
sed 's/^#all$/all/; s/^#mqtt mqtt/mqtt mqtt/; s/^#interval 1$/interval 1/; s/^#ha-discovery/ha-discovery/; s/^#metrics/metrics/; s/^#allow-write/allow-write/' \
    "$src/packaging/serve.conf" > "$work/edited.conf"
expect 0 'good (0 modules, and every COM name and adapter)' --check-config "$work/edited.conf"

# The metrics port in use: exit 2 naming it. The holder says its port, then keeps it until its
# input closes (here, or when this script ends).
python=/usr/bin/python3
coproc HOLDER { $python -c 'import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); sys.stdin.read()'; }
read -r port <&"${HOLDER[0]}"
expect 2 "127.0.0.1:$port" COM3 --metrics "$port"
hold_in=${HOLDER[1]}; exec {hold_in}>&-
wait "$HOLDER_PID" 2>/dev/null

# The unit as systemd reads it, pointed at the built efusectl.
if command -v systemd-analyze > /dev/null; then
    sed "s|/usr/bin/efusectl|$efusectl|" "$src/packaging/electronic-fuse-serve.service" > "$work/electronic-fuse-serve.service"
    out=$(systemd-analyze verify --man=no "$work/electronic-fuse-serve.service" 2>&1)
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

[ "$failures" = 0 ] && echo "PASS" || { echo "$failures failures"; exit 1; }
