#!/usr/bin/python3
"""What efusectl serve costs with N modules at full line rate, through a real mosquitto on the
loopback interface: CPU in % of one core and resident memory of the serve process, and the time
from a telegram's last byte on the line to its state message at a subscriber (--interval 0,
every telegram published).

Each module is a pseudo-terminal written here as the module simulator writes it: one 31-byte
status telegram as one burst, 31 a second (the line's 9600 baud are full), the modules'
telegrams spread evenly over the period as independent modules' clocks would put them. Current 1 of each
telegram carries its sequence number, so the subscriber's message names the telegram it came
from. Usage: tools/measure_serve.py [build dir] [seconds per N] [N ...]

With NODE_RED set to Node-RED's red.js (node-red-node-serialport installed beside it), each N
is also measured, right after efusectl serve and under the same conditions, for the flow an
integrator would build instead: per module a serial-in node (9600 8N1, 31-byte buffers), a
function node that checks and decodes the telegram into the same state JSON, and a retained
MQTT out node, all to the same broker. ROUNDS=K repeats the whole series K times, since this
machine's figures move from run to run.
"""
import json, os, re, signal, socket, subprocess, sys, tempfile, termios, time, tty

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
counts = [int(n) for n in sys.argv[3:]] or [1, 10, 20, 50]
efusectl = os.path.join(build, "cli", "efusectl")
RATE = 31
# SERVE_INTERVAL=1 measures serve as it runs by default (a state message a second per module).
INTERVAL = os.environ.get("SERVE_INTERVAL", "0")
NODE_RED = os.environ.get("NODE_RED")
ROUNDS = int(os.environ.get("ROUNDS", "1"))
# Node-RED takes seconds to load its nodes and open its ports.
WARMUP = {"serve": 3.0, "node-red": 15.0}


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def telegram(seq):
    t = bytearray(31)
    t[0], t[1] = 0xE4, 0x17
    values = [seq & 0xFFFF, 120, 480, 35, 310, 150, 520, 60, 2410, 2385]
    for i, v in enumerate(values):
        t[4 + 2 * i], t[5 + 2 * i] = v >> 8, v & 0xFF
    t[24], t[25] = 0xAA, 0xAA
    check = 0
    for b in t[2:28]:
        check ^= b
    t[28], t[29], t[30] = check, 0xE4, 0x16
    return bytes(t)


def cpu_seconds(pid):
    # The scheduler's own count of time on a CPU, in nanoseconds (every thread of the process).
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            pass
    return total / 1e9


def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else float("nan")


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
msg.topic = "bench/MODULE/state";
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
            {"id": f"fn{i}", "type": "function", "z": "tab", "func": NODE_RED_FUNCTION.replace("MODULE", name),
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


def run(n, work, subject):
    work = tempfile.mkdtemp(prefix=f"n{n}-", dir=work)   # an N may be measured twice
    port = free_port()
    conf = os.path.join(work, f"mosquitto-{n}.conf")
    open(conf, "w").write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n")
    broker = subprocess.Popen([os.environ.get("MOSQUITTO", "/usr/sbin/mosquitto"), "-c", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    masters, modules = [], []
    for i in range(n):
        master, slave = os.openpty()
        tty.setraw(slave)
        link = os.path.join(work, f"n{n}-m{i}")
        os.symlink(os.ttyname(slave), link)
        os.close(slave)
        masters.append(master)
        modules.append(f"M{i}={link}")
    time.sleep(0.3)
    received = os.path.join(work, f"received-{n}")
    sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "bench/+/state",
                            "-F", "%U %t %p"], stdout=open(received, "w"), stderr=subprocess.DEVNULL)
    if subject == "node-red":
        serve = start_node_red(modules, port, work)
    else:
        serve = subprocess.Popen([efusectl, "serve", *modules, "--mqtt", f"mqtt://127.0.0.1:{port}", "--topic",
                                  "bench", "--interval", INTERVAL, "--quiet"], stderr=subprocess.DEVNULL)
    sent = {}
    start = time.monotonic()
    period = 1.0 / RATE
    seq = 0
    slot = 0
    cpu0 = None
    end = start + WARMUP[subject] + seconds
    next_at = start
    while True:
        now = time.monotonic()
        if now >= end:
            break
        if cpu0 is None and now >= start + WARMUP[subject]:
            cpu0, t0 = cpu_seconds(serve.pid), now
        if now < next_at:
            time.sleep(next_at - now)
            continue
        # Modules send on clocks of their own: module i's telegram of each period comes
        # i/N of a period after module 0's, one burst each.
        i = slot % n
        data = telegram(seq)
        # Taken before the write: a process put aside right after it would otherwise date
        # the telegram after its state message.
        written = time.time()
        try:
            os.write(masters[i], data)
        except OSError:
            pass
        if cpu0 is not None:   # only telegrams after the warm-up count
            sent[(i, seq)] = written
        slot += 1
        if slot % n == 0:
            seq = (seq + 1) & 0xFFFF
        next_at += period / n
    cpu1, t1 = cpu_seconds(serve.pid), time.monotonic()
    rss = rss_kib(serve.pid)
    time.sleep(0.5)
    serve.send_signal(signal.SIGTERM)
    serve.wait(timeout=30)
    sub.terminate()
    sub.wait()
    broker.terminate()
    broker.wait()
    for m in masters:
        os.close(m)
    latencies = []
    pattern = re.compile(r'^(\d+\.\d+) bench/M(\d+)/state .*?"current":(\d+)\.(\d\d)')
    for line in open(received):
        m = pattern.match(line)
        if not m:
            continue
        key = (int(m.group(2)), int(m.group(3)) * 100 + int(m.group(4)))
        if key in sent:
            latencies.append((float(m.group(1)) - sent.pop(key)) * 1000)
    if INTERVAL == "0":   # else most telegrams are held back by the interval, as they should be
        for (module, seq) in sorted(sent)[:5]:
            print(f"  no state message for module {module}'s telegram {seq}", file=sys.stderr)
    cpu = (cpu1 - cpu0) / (t1 - t0) * 100
    return cpu, rss, latencies, len(latencies) + len(sent)


def main():
    work = tempfile.mkdtemp(prefix="measure-serve-")
    subjects = ["serve", "node-red"] if NODE_RED else ["serve"]
    print(f"Full line rate ({RATE} telegrams/s per module), --interval {INTERVAL}, {seconds:.0f} s per N after "
          f"the warm-up, mosquitto on 127.0.0.1" + (f"; Node-RED: {NODE_RED}" if NODE_RED else ""))
    print(f"{'':8} {'N':>3} {'CPU % of one core':>18} {'RSS MiB':>8} {'state messages':>15} {'p50 ms':>7} "
          f"{'p99 ms':>7} {'max ms':>7}")
    for _ in range(ROUNDS):
        for n in counts:
            cpus = {}
            for subject in subjects:
                cpu, rss, lat, sent = run(n, work, subject)
                cpus[subject] = cpu
                print(f"{subject:8} {n:>3} {cpu:>18.2f} {rss / 1024:>8.1f} {len(lat):>6}/{sent:<8} "
                      f"{percentile(lat, 50):>7.2f} {percentile(lat, 99):>7.2f} "
                      f"{max(lat) if lat else float('nan'):>7.2f}", flush=True)
            if NODE_RED:
                print(f"{'':8} {n:>3} efusectl serve takes 1/{cpus['node-red'] / cpus['serve']:.1f} of the Node-RED "
                      f"flow's CPU", flush=True)


main()
