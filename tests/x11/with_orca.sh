#!/bin/sh
# Runs a command with the screen reader Orca listening, inside with_atspi_bus.sh (an
# accessibility bus of its own) under xvfb-run. Orca needs no speech synthesiser: what it
# would say is logged as lines "SPEECH OUTPUT: '...'" in $ORCA_LOG, which the command reads
# (orca_log.py waits there for an utterance). Exits 77 (skipped) when Orca is not installed.
# Usage: with_orca.sh <command> [arguments]
command -v orca >/dev/null 2>&1 || { echo "SKIP: orca is not installed"; exit 77; }
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec "$(dirname "$0")/with_atspi_bus.sh" "$0" "$@"
fi
home=$(mktemp -d)
orcapid=""
trap 'kill $orcapid 2>/dev/null || true; rm -rf "$home"' EXIT
# Orca starts to listen once the bus says that assistive technology is on.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
export ORCA_LOG="$home/orca.log"
mkdir -p "$home/prefs"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  /usr/bin/python3 "$(dirname "$0")/orca_log.py" run -u "$home/prefs" --debug-file "$ORCA_LOG" \
  >"$home/orca.out" 2>&1 &
orcapid=$!
/usr/bin/python3 "$(dirname "$0")/orca_log.py" wait "Screen reader on" \
  || { echo "FAIL: Orca did not start"; tail -20 "$home/orca.out"; exit 1; }
"$@"
