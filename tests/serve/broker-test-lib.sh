# Sourced by the serve tests that run a real broker: a work folder removed at the end with
# every process started into pids, wait_for, free_port, and fail, which shows the test's logs
# (its function show_logs) before it ends the test.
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
