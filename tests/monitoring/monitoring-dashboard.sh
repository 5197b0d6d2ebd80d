#!/bin/bash
# The shipped Grafana dashboard against a real efusectl serve: every query (panels and the
# variables' selectors, Grafana's variables filled in) parses with promtool, and names only
# metrics that serve's /metrics holds, scraped from a serve watching a simulated module.
#   tests/monitoring/monitoring-dashboard.sh EFUSECTL FUSE_SIMULATOR SOURCE_DIR
set -eu
efusectl=$1
simulator=$2
src=$3
. "$src/tests/serve/broker-test-lib.sh"
show_logs() { echo "--- serve's log:"; cat "$work/serve.err"; }
dashboard=$src/packaging/monitoring/electronic-fuse-dashboard.json
queries=$src/tests/monitoring/dashboard-queries.py

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
metrics=$(free_port)
"$simulator" --port COM1 --variant 17 --rate 10 --status1 01 < /dev/null > /dev/null &
pids+=($!)
wait_for "the simulator" test -e "$XDG_DATA_HOME/electronic-fuse/ports/COM1"
"$efusectl" serve K1=COM1 --metrics "127.0.0.1:$metrics" 2> "$work/serve.err" &
pids+=($!)
scrape() { $python -c "import urllib.request, sys; sys.stdout.write(urllib.request.urlopen('http://127.0.0.1:$metrics/metrics').read().decode())" > "$work/metrics" 2>/dev/null; }
# Every family is there once a telegram has been taken in.
k1_up() { scrape && grep -q '^efuse_up{module="K1"} 1$' "$work/metrics"; }
wait_for "K1 up in /metrics" k1_up
promtool check metrics < "$work/metrics" || fail "promtool check metrics"

$python "$queries" "$dashboard" rules "$work/dashboard-rules.yml" || fail "the dashboard's queries"
promtool check rules "$work/dashboard-rules.yml" || fail "a dashboard query does not parse: $(cat "$work/dashboard-rules.yml")"
$python "$queries" "$dashboard" names "$work/metrics" || fail "the dashboard names a metric serve does not export"
echo "PASS: the dashboard's queries parse and name serve's metrics"
