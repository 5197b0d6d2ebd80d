#!/bin/bash
# The shipped alert rules on Debian's Prometheus, scraping a real efusectl serve that watches
# four simulated modules: none fires while all are healthy; a channel tripped on K3 fires
# EfuseChannelTripped for K3 and that channel at once; K4 falling silent fires EfuseModuleSilent
# for K4 after its minute; the healthy K1 and K2 fire nothing. The shipped rules file is loaded
# as it is; only Prometheus' scrape and evaluation intervals are short (1 s). The dashboard's
# queries answer with data for every module, and serve ended makes EfuseServiceAbsent pending
# under a job name of the plant's own; no rule's evaluation failed.
#   tests/monitoring/monitoring-prometheus.sh EFUSECTL FUSE_SIMULATOR PROMETHEUS SOURCE_DIR
set -eu
efusectl=$1
simulator=$2
prometheus=$3
src=$4
. "$src/tests/serve/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work/serve.err"
    echo "--- Prometheus' log:"; tail -n 30 "$work/prometheus.log"
    echo "--- alerts:"; alerts
    [ ! -f "$work/queries.out" ] || { echo "--- dashboard queries:"; cat "$work/queries.out"; }
}

export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
metrics=$(free_port)
web=$(free_port)
url=http://127.0.0.1:$web

# Four modules, each on a simulator steered through its standard input.
start_sim() {   # N OPTIONS...
    local n=$1; shift
    mkfifo "$work/sim$n.in"
    "$simulator" --port "COM$n" --rate 10 --stdin-control "$@" < "$work/sim$n.in" > /dev/null &
    pids+=($!)
    eval "exec $((n + 2))> \"$work/sim$n.in\""
    wait_for "simulator $n" test -e "$XDG_DATA_HOME/electronic-fuse/ports/COM$n"
}
sim() { echo "$2" >&$(($1 + 2)); }
start_sim 1 --variant 17 --currents 250,310,0,120 --max 300,400,0,150
start_sim 2 --variant 11 --currents 50,60,0,0
start_sim 3 --variant 17 --currents 100,200,300,400
start_sim 4 --variant 19

"$efusectl" serve K1=COM1 K2=COM2 K3=COM3 K4=COM4 --metrics "127.0.0.1:$metrics" 2> "$work/serve.err" &
serve=$!
pids+=("$serve")

cat > "$work/prometheus.yml" <<YML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - $src/packaging/monitoring/electronic-fuse.rules.yml
scrape_configs:
  - job_name: cabinet1
    static_configs:
      - targets: ['127.0.0.1:$metrics']
YML
"$prometheus" --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address="127.0.0.1:$web" > "$work/prometheus.log" 2>&1 &
pids+=($!)

# api PATH [QUERY]: Prometheus' JSON answer's data.
api() {
    $python - "$url" "$@" <<'PY'
import json, sys, urllib.parse, urllib.request
url, path = sys.argv[1], sys.argv[2]
if len(sys.argv) > 3:
    path += "?" + urllib.parse.urlencode({"query": sys.argv[3]})
answer = json.load(urllib.request.urlopen(url + path))
assert answer["status"] == "success", answer
json.dump(answer["data"], sys.stdout)
PY
}
# One line per active alert: state, name, module, channel, job.
alerts() {
    api /api/v1/alerts 2>/dev/null | $python -c '
import json, sys
for a in json.load(sys.stdin)["alerts"]:
    l = a["labels"]
    print(a["state"], l["alertname"], "module=" + l.get("module", "-"), "channel=" + l.get("channel", "-"), "job=" + l["job"])
' 2>/dev/null | sort
}
has_alert() { alerts | grep -qx "$*"; }
# The evaluation time (seconds) of a query that answers, else fails.
answers() { api /api/v1/query "$1" 2>/dev/null | $python -c 'import json, sys; r = json.load(sys.stdin)["result"]; print(int(r[0]["value"][0])) if r else sys.exit(1)' 2>/dev/null; }
holds() { answers "$1" > /dev/null; }
# Whether the rules have been evaluated at or after the time given (seconds).
evaluated_since() {
    api /api/v1/rules 2>/dev/null | $python -c '
import datetime, json, sys
g = [g for g in json.load(sys.stdin)["groups"] if g["name"] == "electronic-fuse"]
t = datetime.datetime.strptime(g[0]["lastEvaluation"][:19], "%Y-%m-%dT%H:%M:%S").replace(tzinfo=datetime.timezone.utc)
sys.exit(0 if t.timestamp() >= float(sys.argv[1]) else 1)' "$1" 2>/dev/null
}

wait_for "Prometheus" holds 'up{job="cabinet1"} == 1'
[ "$(api /api/v1/rules | $python -c 'import json, sys; print(sum(len(g["rules"]) for g in json.load(sys.stdin)["groups"]))')" = 7 ] \
    || fail "the shipped rules are not all loaded"
wait_for "all four modules up" holds 'count(efuse_up == 1) == 4'
t0=$(answers 'count(efuse_up == 1) == 4')

# Healthy: two evaluations after all four were up, no alert, not even pending.
wait_for "the rules evaluated" evaluated_since $((t0 + 2))
[ -z "$(alerts)" ] || fail "alerts while every module is healthy: $(alerts)"

# The dashboard's queries answer for every module once there are samples for its rates (10 s).
dashboard_answers() {
    $python "$src/tests/monitoring/dashboard-queries.py" "$src/packaging/monitoring/electronic-fuse-dashboard.json" \
        query "$url" "127.0.0.1:$metrics" K1 K2 K3 K4 > "$work/queries.out" 2>&1
}
wait_for "the dashboard's queries with data" dashboard_answers
cat "$work/queries.out"

# K3 trips its channel 1: firing at once (the rule has no waiting time).
sim 3 "status1 02"
wait_for "EfuseChannelTripped for K3 channel 1" has_alert "firing EfuseChannelTripped module=K3 channel=1 job=cabinet1"

# K4 falls silent: pending, then firing after the rule's minute.
sim 4 "rate 0"
silent_at=$SECONDS
wait_for "EfuseModuleSilent pending for K4" has_alert "pending EfuseModuleSilent module=K4 channel=- job=cabinet1"
patience=180 wait_for "EfuseModuleSilent firing for K4" has_alert "firing EfuseModuleSilent module=K4 channel=- job=cabinet1"
echo "K4's silence reported after $((SECONDS - silent_at)) s"

# Exactly these two: nothing for the healthy K1 and K2, nothing else for K3 and K4.
expected="firing EfuseChannelTripped module=K3 channel=1 job=cabinet1
firing EfuseModuleSilent module=K4 channel=- job=cabinet1"
[ "$(alerts)" = "$expected" ] || fail "alerts other than K3's trip and K4's silence: $(alerts)"

# serve ends: its target's scrape fails, under the job name cabinet1.
kill -TERM "$serve"; wait "$serve" 2>/dev/null || true
wait_for "EfuseServiceAbsent pending" has_alert "pending EfuseServiceAbsent module=- channel=- job=cabinet1"
# No rule failed to evaluate on the way (a many-to-many match, a duplicate series).
api /api/v1/rules | $python -c '
import json, sys
bad = [(r["name"], r["health"], r.get("lastError")) for g in json.load(sys.stdin)["groups"] for r in g["rules"] if r["health"] != "ok"]
sys.exit("rules not evaluated: %s" % bad if bad else 0)' || fail "a rule's evaluation failed"
echo "PASS: the shipped rules on Prometheus scraping serve on 127.0.0.1:$metrics"
