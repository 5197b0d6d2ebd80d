#!/usr/bin/python3
"""What efusectl serve costs with N modules at full line rate, through a real mosquitto on the
loopback interface: CPU in % of one core, wake-ups a second (the voluntary context switches of
all its threads) and resident memory of the serve process, and the time from a telegram's last
byte on the line to its state message at a subscriber (--interval 0, every telegram published).

Each module is a pseudo-terminal written here as the module simulator writes it: one 31-byte
status telegram as one burst, 31 a second (the line's 9600 baud are full), the modules'
telegrams spread evenly over the period as independent modules' clocks would put them. Current 1 of each
telegram carries its sequence number, so the subscriber's message names the telegram it came
from. Usage: tools/measure_serve.py [build dir] [seconds per N] [N ...]

IDLE=N first measures serve with N open and silent lines and a connected broker: wake-ups a
second and CPU while nothing happens.

With NODE_RED set to Node-RED's red.js (node-red-node-serialport installed beside it), each N
is also measured for the flow an integrator would build instead: per module a serial-in node
(9600 8N1, 31-byte buffers), a function node that checks and decodes the telegram into the same
state JSON, and a retained MQTT out node, all to the same broker. With SIDE_BY_SIDE=1 both run
at once, each on lines of its own that get the same telegrams at the same moments, through the
same broker to the same subscriber, so that both are measured under the same conditions in the
same seconds; otherwise the flow is measured right after serve. ROUNDS=K repeats the whole
series K times, since this machine's figures move from run to run.
"""
import json, os, re, signal, subprocess, sys, tempfile, time

from benchsupport import free_port, open_lines, percentile, start_broker, telegram

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
counts = [int(n) for n in sys.argv[3:]] or ([] if os.environ.get("IDLE") else [1, 10, 20, 50])
efusectl = os.path.join(build, "cli", "efusectl")
RATE = 31
# SERVE_INTERVAL=1 measures serve as it runs by default (a state message a second per module).
INTERVAL = os.environ.get("SERVE_INTERVAL", "0")
NODE_RED = os.environ.get("NODE_RED")
ROUNDS = int(os.environ.get("ROUNDS", "1"))
SIDE_BY_SIDE = os.environ.get("SIDE_BY_SIDE") == "1"
IDLE = int(os.environ.get("IDLE", "0"))
# Each subject's topic prefix (one broker and subscriber for both when side by side).
PREFIX = {"serve": "bench", "node-red": "benchnr"}
# Node-RED takes seconds to load its nodes and open its ports.
WARMUP = {"serve": float(os.environ.get("SERVE_WARMUP", "8")), "node-red": 15.0}


def cpu_seconds(pid):
    # The scheduler's own count of time on a CPU, in nanoseconds (every thread of the process).
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            pass
    return total / 1e9


def wakeups(pid):
    # Each time a thread of the process went to sleep of its own accord (and so was woken).
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            for line in open(f"/proc/{pid}/task/{task}/status"):
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


# The integrator's function node: the telegram checked (start, end, check byte over bytes
# 2..27, type byte) and written as efusectl's state JSON, numbers with a dot.
NODE_RED_FUNCTION = r"""
const b = msg.payload;
const names = {0x11: ["TwoChannel6A", 2], 0x13: ["TwoChannel10A", 2], 0x15: ["FourChannelTwoPort", 4],
               0x17: ["FourChannel10A", 4], 0x19: ["FourChannel6A", 4]};
if (b.length !== 31 || b[0] !== 0xE4 || b[29] !== 0xE4 || !(b[1] in names)) return null;
let check = 0;
for (let i = 2; i < 28; i++) check ^= b[i];
if (check !== b[28]) return null;
const [variant, count] = names[b[1]];
const word = i => (b[i] << 8) | b[i + 1];
const hundredths = v => (v / 100).toFixed(2);
const bit = (byte, n) => ((byte >> n) & 1) === 1;
const channels = [];
for (let ch = 0; ch < count; ch++) {
    const rated = ch < 2 ? (b[24] >> (4 * ch)) & 15 : (b[25] >> (4 * (ch - 2))) & 15;
    channels.push(`{"channel":${ch + 1},"current":${hundredths(word(4 + 2 * ch))},` +
                  `"max":${hundredths(word(12 + 2 * ch))},"rated":${rated},` +
                  `"overcurrent":${bit(b[2], 2 * ch)},"tripped":${bit(b[2], 2 * ch + 1)}}`);
}
msg.payload = `{"time":"${new Date().toISOString()}","variant":"${variant}","channels":[${channels.join(",")}],` +
              `"uin":${hundredths(word(20))},"uin_min":${hundredths(word(22))},` +
              `"power_good_low":${bit(b[3], 0)},"device_fault":${bit(b[3], 1)}}`;
msg.topic = "PREFIX/MODULE/state";
return msg;
"""


def start_node_red(modules, port, work):
    flow = [{"id": "tab", "type": "tab", "label": "cabinet"},
            {"id": "broker", "type": "mqtt-broker", "broker": "127.0.0.1", "port": str(port), "clientid": "",
             "autoConnect": True, "usetls": False, "protocolVersion": "4", "keepalive": "60", "cleansession": True}]
    for i, module in enumerate(modules):
        name, path = module.split("=", 1)
        flow += [
            {"id": f"port{i}", "type": "serial-port", "serialport": path, "serialbaud": "9600", "databits": "8",
             "parity": "none", "stopbits": "1", "waitfor": "", "newline": "31", "bin": "bin", "out": "count",
             "addchar": "", "responsetimeout": "10000"},
            {"id": f"in{i}", "type": "serial in", "z": "tab", "serial": f"port{i}", "wires": [[f"fn{i}"]]},
            {"id": f"fn{i}", "type": "function", "z": "tab",
             "func": NODE_RED_FUNCTION.replace("MODULE", name).replace("PREFIX", PREFIX["node-red"]),
             "outputs": 1, "wires": [[f"out{i}"]]},
            {"id": f"out{i}", "type": "mqtt out", "z": "tab", "broker": "broker", "topic": "", "qos": "0",
             "retain": "true", "wires": []},
        ]
    user_dir = os.path.join(work, "node-red")
    os.makedirs(user_dir)
    # Node-RED finds the serial nodes among the modules installed beside it.
    os.symlink(os.path.dirname(os.path.dirname(os.path.abspath(NODE_RED))), os.path.join(user_dir, "node_modules"))
    flows = os.path.join(user_dir, "flows.json")
    json.dump(flow, open(flows, "w"))
    return subprocess.Popen(["node", NODE_RED, "--userDir", user_dir, "--port", str(free_port()), flows],
                            stdout=open(os.path.join(work, "node-red.log"), "w"), stderr=subprocess.STDOUT)


def start_subject(subject, modules, port, work):
    if subject == "node-red":
        return start_node_red(modules, port, work)
    return subprocess.Popen([efusectl, "serve", *modules, "--mqtt", f"mqtt://127.0.0.1:{port}", "--topic",
                             PREFIX["serve"], "--interval", INTERVAL, "--quiet"], stderr=subprocess.DEVNULL)


def stop(processes):
    for p in processes:
        p.send_signal(signal.SIGTERM)
    for p in processes:
        p.wait(timeout=30)


def run_idle(n, work):
    """serve with n open, silent lines and a connected broker: wake-ups a second and CPU."""
    work = tempfile.mkdtemp(prefix=f"idle{n}-", dir=work)
    broker, port = start_broker(work)
    masters, modules = open_lines(n, work, "idle")
    serve = start_subject("serve", modules, port, work)
    time.sleep(WARMUP["serve"])
    cpu0, w0, t0 = cpu_seconds(serve.pid), wakeups(serve.pid), time.monotonic()
    time.sleep(seconds)
    cpu1, w1, t1 = cpu_seconds(serve.pid), wakeups(serve.pid), time.monotonic()
    rss = rss_kib(serve.pid)
    stop([serve, broker])
    for m in masters:
        os.close(m)
    return (cpu1 - cpu0) / (t1 - t0) * 100, (w1 - w0) / (t1 - t0), rss


def run(n, work, subjects):
    """The subjects at once (each on n lines of its own, the same telegrams at the same moments)."""
    work = tempfile.mkdtemp(prefix=f"n{n}-", dir=work)   # an N may be measured twice
    broker, port = start_broker(work)
    lines = {subject: open_lines(n, work, subject) for subject in subjects}
    received = os.path.join(work, f"received-{n}")
    sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-F", "%U %t %p",
                            *[a for subject in subjects for a in ("-t", f"{PREFIX[subject]}/+/state")]],
                           stdout=open(received, "w"), stderr=subprocess.DEVNULL)
    procs = {subject: start_subject(subject, lines[subject][1], port, work) for subject in subjects}
    warmup = max(WARMUP[subject] for subject in subjects)
    sent = {subject: {} for subject in subjects}
    start = time.monotonic()
    period = 1.0 / RATE
    seq = 0
    slot = 0
    before = None
    end = start + warmup + seconds
    next_at = start
    while True:
        now = time.monotonic()
        if now >= end:
            break
        if before is None and now >= start + warmup:
            before = {s: (cpu_seconds(p.pid), wakeups(p.pid)) for s, p in procs.items()}
            t0 = now
        if now < next_at:
            time.sleep(next_at - now)
            continue
        # Modules send on clocks of their own: module i's telegram of each period comes
        # i/N of a period after module 0's, one burst each.
        i = slot % n
        data = telegram(seq)
        for subject in subjects:
            # Taken before the write: a process put aside right after it would otherwise date
            # the telegram after its state message.
            written = time.time()
            try:
                os.write(lines[subject][0][i], data)
            except OSError:
                pass
            if before is not None:   # only telegrams after the warm-up count
                sent[subject][(i, seq)] = written
        slot += 1
        if slot % n == 0:
            seq = (seq + 1) & 0xFFFF
        next_at += period / n
    t1 = time.monotonic()
    after = {s: (cpu_seconds(p.pid), wakeups(p.pid)) for s, p in procs.items()}
    rss = {s: rss_kib(p.pid) for s, p in procs.items()}
    time.sleep(0.5)
    stop(list(procs.values()))
    sub.terminate()
    sub.wait()
    stop([broker])
    for subject in subjects:
        for m in lines[subject][0]:
            os.close(m)
    latencies = {subject: [] for subject in subjects}
    by_prefix = {PREFIX[subject]: subject for subject in subjects}
    pattern = re.compile(r'^(\d+\.\d+) ([^/]+)/M(\d+)/state .*?"current":(\d+)\.(\d\d)')
    for line in open(received):
        m = pattern.match(line)
        if not m or m.group(2) not in by_prefix:
            continue
        subject = by_prefix[m.group(2)]
        key = (int(m.group(3)), int(m.group(4)) * 100 + int(m.group(5)))
        if key in sent[subject]:
            latencies[subject].append((float(m.group(1)) - sent[subject].pop(key)) * 1000)
    results = {}
    for subject in subjects:
        if INTERVAL == "0":   # else most telegrams are held back by the interval, as they should be
            for (module, seq) in sorted(sent[subject])[:5]:
                print(f"  {subject}: no state message for module {module}'s telegram {seq}", file=sys.stderr)
        cpu = (after[subject][0] - before[subject][0]) / (t1 - t0) * 100
        wakes = (after[subject][1] - before[subject][1]) / (t1 - t0)
        results[subject] = (cpu, wakes, rss[subject], latencies[subject],
                            len(latencies[subject]) + len(sent[subject]))
    return results


def main():
    work = tempfile.mkdtemp(prefix="measure-serve-")
    if IDLE:
        cpu, wakes, rss = run_idle(IDLE, work)
        print(f"Idle: {IDLE} open, silent lines, broker connected, {seconds:.0f} s: {wakes:.1f} wake-ups a second, "
              f"{cpu:.3f} % of one core, {rss / 1024:.1f} MiB", flush=True)
        if not counts:
            return
    subjects = ["serve", "node-red"] if NODE_RED else ["serve"]
    print(f"Full line rate ({RATE} telegrams/s per module), --interval {INTERVAL}, {seconds:.0f} s per N after "
          f"the warm-up, mosquitto on 127.0.0.1" + (f"; Node-RED: {NODE_RED}" if NODE_RED else "")
          + ("; side by side" if SIDE_BY_SIDE and NODE_RED else ""))
    print(f"{'':8} {'N':>3} {'CPU % of one core':>18} {'wake-ups/s':>10} {'RSS MiB':>8} {'state messages':>15} "
          f"{'p50 ms':>7} {'p99 ms':>7} {'max ms':>7}")
    for _ in range(ROUNDS):
        for n in counts:
            results = {}
            for group in ([subjects] if SIDE_BY_SIDE else [[subject] for subject in subjects]):
                results.update(run(n, work, group))
            for subject in subjects:
                cpu, wakes, rss, lat, sent = results[subject]
                print(f"{subject:8} {n:>3} {cpu:>18.2f} {wakes:>10.0f} {rss / 1024:>8.1f} {len(lat):>6}/{sent:<8} "
                      f"{percentile(lat, 50):>7.2f} {percentile(lat, 99):>7.2f} "
                      f"{max(lat) if lat else float('nan'):>7.2f}", flush=True)
            if NODE_RED:
                print(f"{'':8} {n:>3} efusectl serve takes 1/{results['node-red'][0] / results['serve'][0]:.1f} of the "
                      f"Node-RED flow's CPU and 1/{results['node-red'][2] / results['serve'][2]:.1f} of its memory",
                      flush=True)


main()
