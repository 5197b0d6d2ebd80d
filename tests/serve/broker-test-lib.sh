# Sourced by the serve tests that run a real broker (also tests/package/serve-on-arch.sh): a
# work folder removed at the end with every process started into pids, wait_for, free_port,
# state_is_telegram, and fail, which shows the test's logs (its function show_logs) before it
# ends the test.
python=/usr/bin/python3
# Only a guard against a hang: every wait ends as soon as its condition holds.
patience=60

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
fail() {
    echo "FAIL: $*" >&2
    show_logs >&2 2>/dev/null || true
    exit 1
}
# wait_for DESCRIPTION COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
    local what=$1; shift
    local end=$((SECONDS + patience))
    until "$@"; do
        [ $SECONDS -lt $end ] || fail "waited ${patience} s for: $what"
        sleep 0.1
    done
}
free_port() { $python -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# state_is_telegram TELEGRAM STATE_FILE: the retained state (JSON) is what the telegram (hex,
# as the simulator prints it) says, field by field.
state_is_telegram() {
    $python - "$1" "$2" <<'PY'
import json, sys
t = bytes.fromhex(sys.argv[1].replace(" ", ""))
s = json.load(open(sys.argv[2]))
word = lambda i: (t[i] << 8 | t[i + 1]) / 100
variants = {0x11: "TwoChannel6A", 0x13: "TwoChannel10A", 0x15: "FourChannelTwoPort", 0x17: "FourChannel10A", 0x19: "FourChannel6A"}
n = 2 if t[1] in (0x11, 0x13) else 4
assert s["variant"] == variants[t[1]], s["variant"]
assert len(s["channels"]) == n, s["channels"]
rated = [t[24] & 15, t[24] >> 4, t[25] & 15, t[25] >> 4]
for ch, c in enumerate(s["channels"]):
    assert c == {"channel": ch + 1, "current": word(4 + 2 * ch), "max": word(12 + 2 * ch), "rated": rated[ch],
                 "overcurrent": bool(t[2] >> (2 * ch) & 1), "tripped": bool(t[2] >> (2 * ch + 1) & 1)}, c
assert s["uin"] == word(20) and s["uin_min"] == word(22), s
assert s["power_good_low"] == bool(t[3] & 1) and s["device_fault"] == bool(t[3] & 2), s
assert s["time"].endswith("Z") and len(s["time"]) == 24, s["time"]
PY
}
