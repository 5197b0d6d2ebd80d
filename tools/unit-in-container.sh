#!/bin/sh
# The service unit as the package installs it, run by a real systemd: this machine's own
# system booted in a container (systemd-nspawn; its root an overlay on /, every change kept in
# memory and gone afterwards, a network of its own), the package installed there with dpkg, a
# module simulator on a pseudo-terminal linked as COM1 in /etc/electronic-fuse/ports, the
# container's mosquitto as the broker. Checks: installed but not enabled; the state, the
# availability and /metrics; systemctl reload adds a module to the running service; kill -9 leaves "offline" by the will and systemd starts it again;
# a stop says "offline"; a bad configuration file ends it with exit status 2 and no restart.
# Needs root, overlayfs, systemd-container, mosquitto and curl.
# Usage: tools/unit-in-container.sh build/electronic-fuse_VERSION_amd64.deb
set -eu

deb=$(realpath "$1")
layers=$(mktemp -d /dev/shm/efuse-unit.XXXXXX)   # outside the overlay's lower layer
root=$layers/root
mkdir "$layers/upper" "$layers/work" "$root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$root"
nspawn=
cleanup() {
    [ -z "$nspawn" ] || { kill "$nspawn" 2>/dev/null; wait "$nspawn" 2>/dev/null || true; }
    umount "$root" 2>/dev/null || umount -l "$root"
    rm -rf "$layers"
}
trap cleanup EXIT
fail() { echo "unit-in-container: $*" >&2; exit 1; }

rm -f "$root/etc/machine-id"   # a machine of its own
cp "$deb" "$root/root/"
setsid systemd-nspawn -D "$root" -b --machine=efuse-unit --register=no --keep-unit --link-journal=no \
    --private-network --console=pipe -q < /dev/null > "$layers/boot.log" 2>&1 &
nspawn=$!

# Waits up to a minute for a command to succeed (the bound only guards against a hang).
wait_for() {
    what=$1; shift
    i=0
    until "$@" > /dev/null 2>&1; do
        i=$((i + 1))
        [ $i -lt 600 ] || fail "no $what: $(tail -5 "$layers/boot.log")"
        sleep 0.1
    done
}
leader() { pgrep -P "$nspawn" -x systemd; }
wait_for "systemd in the container" leader
inside() { nsenter -t "$(leader)" -a "$@"; }
booted() { inside systemctl is-system-running | grep -Eq 'running|degraded'; }
wait_for "finished boot" booted

inside dpkg -i /root/"$(basename "$deb")" > "$layers/dpkg.log" 2>&1 || fail "dpkg: $(tail -5 "$layers/dpkg.log")"
[ "$(inside systemctl is-enabled electronic-fuse-serve)" = disabled ] || fail "the unit was enabled by the package"

inside sh -c 'setsid fuse-simulator --port COM1 --rate 5 < /dev/null > /root/sim.log 2>&1 &'
wait_for "simulator" inside grep -q '^ready ' /root/sim.log
pty=$(inside sed -n 's/^ready \([^ ]*\) .*/\1/p' /root/sim.log)
# An adapter's device belongs to dialout; the simulator's pseudo-terminal is made so.
inside sh -c "chgrp dialout $pty && chmod 660 $pty && mkdir -p /etc/electronic-fuse/ports &&
              ln -s $pty /etc/electronic-fuse/ports/COM1 &&
              printf 'mqtt mqtt://127.0.0.1\ntopic plant/cabinet1\nmodule K1=COM1\nmetrics 9464\n' >> /etc/electronic-fuse/serve.conf"
inside efusectl serve --check-config /etc/electronic-fuse/serve.conf > /dev/null || fail "the configuration was refused"
inside systemctl start electronic-fuse-serve

retained() { inside mosquitto_sub -t "$1" -C 1 -W 2 2>/dev/null; }
has() { retained "$1" | grep -q "$2"; }
wait_for "state" has plant/cabinet1/K1/state '"variant":"FourChannel10A"'
wait_for "availability online" has plant/cabinet1/K1/availability '^online$'
wait_for "metrics" sh -c "nsenter -t $(leader) -a curl -s 127.0.0.1:9464/metrics | grep -q '^efuse_up{module=\"K1\"} 1'"
user=$(inside ps -o user=,supgrp= -p "$(inside systemctl show electronic-fuse-serve -p MainPID --value)")
echo "$user" | grep -q dialout || fail "not in dialout: $user"

# A second module written into the file and taken by a reload, by the same process.
pid=$(inside systemctl show electronic-fuse-serve -p MainPID --value)
inside sh -c 'setsid fuse-simulator --port COM2 --rate 5 < /dev/null > /root/sim2.log 2>&1 &'
wait_for "the second simulator" inside grep -q '^ready ' /root/sim2.log
pty2=$(inside sed -n 's/^ready \([^ ]*\) .*/\1/p' /root/sim2.log)
inside sh -c "chgrp dialout $pty2 && chmod 660 $pty2 && ln -s $pty2 /etc/electronic-fuse/ports/COM2 &&
              echo 'module K2=COM2' >> /etc/electronic-fuse/serve.conf"
inside systemctl reload electronic-fuse-serve
wait_for "the added module online" has plant/cabinet1/K2/availability '^online$'
[ "$(inside systemctl show electronic-fuse-serve -p MainPID --value)" = "$pid" ] || fail "reload started a new process"
has plant/cabinet1/K1/availability '^online$' || fail "K1 not online after the reload"

inside systemctl kill -s KILL electronic-fuse-serve
wait_for "the will" has plant/cabinet1/availability '^offline$'
wait_for "a restart" sh -c "nsenter -t $(leader) -a systemctl show electronic-fuse-serve -p NRestarts | grep -q 'NRestarts=1'"
wait_for "availability online again" has plant/cabinet1/availability '^online$'

inside systemctl stop electronic-fuse-serve
has plant/cabinet1/K1/availability '^offline$' || fail "the module not offline after a stop"

inside sh -c 'echo "module bad/name=COM1" >> /etc/electronic-fuse/serve.conf'
inside systemctl start electronic-fuse-serve
# A restart to come would hold the unit in "activating (auto-restart)"; "failed" is systemd's
# decision against one.
failed() { inside systemctl show electronic-fuse-serve -p ActiveState | grep -q failed; }
wait_for "the end on a bad configuration, without a restart" failed
inside systemctl show electronic-fuse-serve -p ExecMainStatus | grep -q 'ExecMainStatus=2' || fail "not exit status 2"
inside systemctl show electronic-fuse-serve -p NRestarts | grep -q 'NRestarts=0' || fail "started again after exit status 2"
inside journalctl -u electronic-fuse-serve --no-pager | grep -q 'line [0-9]*: The module name "bad/name"' ||
    fail "the journal does not name the line"
echo "unit-in-container: all checks passed"
