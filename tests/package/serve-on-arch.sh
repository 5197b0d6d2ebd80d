#!/bin/bash
# efusectl serve from a cross-built efusectl package, run under qemu-user with Debian's arm
# libraries (installed beside the host's), against the package's own fuse-simulator (also under
# qemu-user) and a real mosquitto on a free loopback port: the module's retained state equals
# the simulator's telegram; a module that falls silent goes offline and comes back; SIGTERM ends
# it cleanly with the module offline.
#   tests/package/serve-on-arch.sh BUILD_DIR     (a build for arm64 or armhf, after make package)
set -eu
build=$1
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(basename "$toolchain" .cmake)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
case $arch in
    arm64) emulator=qemu-aarch64 ;;
    armhf) emulator=qemu-arm ;;
    *) echo "FAIL: $build is no arm64 or armhf build"; exit 1 ;;
esac
. "$(dirname "$0")/../serve/broker-test-lib.sh"
show_logs() {
    echo "--- serve's log:"; cat "$work/serve.err"
    echo "--- the simulator's output:"; tail -n 5 "$work/sim.out"
}

root=$work/root
dpkg-deb -x "$build/efusectl_${version}_$arch.deb" "$root"
export XDG_DATA_HOME=$work/data LANG=C LC_ALL=C
$emulator "$root/usr/bin/efusectl" --version | grep -q "$version" || fail "efusectl --version under $emulator"

port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" > "$work/mosquitto.conf"
"${MOSQUITTO:-/usr/sbin/mosquitto}" -c "$work/mosquitto.conf" > "$work/broker.log" 2>&1 &
pids+=($!)
broker_up() { mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up -q 1 2>/dev/null; }
wait_for "the broker" broker_up
retained() { mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 5 2>/dev/null; }
is() { [ "$(retained "$1")" = "$2" ]; }

# A four-channel module, steered through the simulator's standard input.
mkfifo "$work/sim.in"
$emulator "$root/usr/bin/fuse-simulator" --port COM11 --rate 10 --stdin-control --variant 17 \
    --currents 100,200,300,400 --max 110,210,310,410 --uin 2400 --uin-min 2300 --status1 01 \
    < "$work/sim.in" > "$work/sim.out" &
pids+=($!)
exec 3> "$work/sim.in"
wait_for "the simulator" test -e "$XDG_DATA_HOME/electronic-fuse/ports/COM11"

$emulator "$root/usr/bin/efusectl" serve K1=COM11 --mqtt "mqtt://127.0.0.1:$port" --topic gateway --interval 0 --verbose 2> "$work/serve.err" &
serve=$!
pids+=($serve)
wait_for "K1 online" is gateway/K1/availability online
is gateway/availability online || fail "the service is not online"

echo telegram >&3
wait_for "the simulator's telegram" grep -q '^E4' "$work/sim.out"
retained gateway/K1/state > "$work/state"
state_is_telegram "$(grep '^E4' "$work/sim.out" | tail -n 1)" "$work/state" || fail "state of K1: $(cat "$work/state")"

echo "rate 0" >&3
wait_for "K1 offline while silent" is gateway/K1/availability offline
echo "rate 10" >&3
wait_for "K1 online with telegrams again" is gateway/K1/availability online

kill -TERM "$serve"
status=0; wait "$serve" || status=$?
[ "$status" = 0 ] || fail "SIGTERM ended serve with $status"
is gateway/K1/availability offline || fail "K1 not offline after SIGTERM"
is gateway/availability offline || fail "the service not offline after SIGTERM"
echo "PASS: efusectl serve of the $arch package under $emulator through mosquitto on 127.0.0.1:$port"
