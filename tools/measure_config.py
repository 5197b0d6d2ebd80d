#!/usr/bin/python3
"""How long a configuration write through efusectl serve takes, and what it costs the other
modules: N modules at full line rate (31 telegrams a second each, as tools/measure_serve.py
writes them), a real mosquitto on the loopback interface, --interval 0 (every telegram
published), and a set request to module 0 every two seconds. Module 0 answers as a module
does: a read request with its configuration reply, a write telegram with its acknowledgement
(the configuration kept), and no status telegram for 300 ms after an answer. Printed: the time
from publishing a request to its result at a subscriber (p50, p99, max), and the state latency
of the other modules meanwhile (a telegram's last byte on the line to its state message).
Usage: tools/measure_config.py [build dir] [seconds] [N]
"""
import os, re, select, signal, socket, subprocess, sys, tempfile, time

from benchsupport import open_lines, percentile, start_broker, telegram, xor

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
n = int(sys.argv[3]) if len(sys.argv) > 3 else 20
efusectl = os.path.join(build, "cli", "efusectl")
RATE = 31
# Past the configuration reads of the other modules, which never answer (12 retries, 500 ms apart).
WARMUP = 8.0
REQUEST_EVERY = 2.0
QUIET_AFTER_ANSWER = 0.3


def reply(config):
    r = bytearray(26)
    r[0], r[1] = 0xE4, 0x17
    r[2:9] = config
    r[9:13] = b"1.07"
    return bytes(r) + bytes([xor(r[2:26]), 0xE4, 0x16])


class Module:
    """Module 0's answers: requests taken from the line, answers written at once."""

    def __init__(self):
        self.config = bytes.fromhex("AAAAD6AAC00F9F")
        self.pending = b""
        self.quiet_until = 0.0

    def take(self, data, master):
        self.pending += data
        while True:
            start = self.pending.find(b"\xff")
            if start < 0:
                self.pending = b""
                return
            self.pending = self.pending[start:]
            if len(self.pending) < 2:
                return
            if self.pending[1] == 0xFC:
                self.pending = self.pending[2:]
                self.answer(master, reply(self.config))
            elif self.pending[1] == 0xF3:
                if len(self.pending) < 12:
                    return
                request, self.pending = self.pending[:12], self.pending[12:]
                if request[9:11] == b"\xdd\xee" and xor(request[2:11]) == request[11]:
                    self.config = request[2:9]
                    self.answer(master, request[11:12])
            else:
                self.pending = self.pending[1:]

    def answer(self, master, data):
        os.write(master, data)
        self.quiet_until = time.monotonic() + QUIET_AFTER_ANSWER


def mqtt_connect(port):
    """A bare MQTT 3.1.1 connection for publishing requests at a known moment."""
    s = socket.create_connection(("127.0.0.1", port))
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    client = b"measure-config"
    body = b"\x00\x04MQTT\x04\x02\x00\x3c" + len(client).to_bytes(2, "big") + client
    s.sendall(bytes([0x10, len(body)]) + body)
    s.recv(4)   # CONNACK
    return s


def mqtt_publish(s, topic, payload):
    body = len(topic).to_bytes(2, "big") + topic + payload
    s.sendall(bytes([0x30, len(body)]) + body)   # QoS 0, short enough for one length byte


def main():
    work = tempfile.mkdtemp(prefix="measure-config-")
    broker, port = start_broker(work)
    masters, modules = open_lines(n, work, "config")
    for master in masters:
        os.set_blocking(master, False)
    received = os.path.join(work, "received")
    sub = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "bench/+/state",
                            "-t", "bench/M0/config/result", "-F", "%U %t %p"],
                           stdout=open(received, "w"), stderr=subprocess.DEVNULL)
    serve = subprocess.Popen([efusectl, "serve", *modules, "--mqtt", f"mqtt://127.0.0.1:{port}", "--topic", "bench",
                              "--interval", "0", "--allow-write", "all", "--quiet"], stderr=subprocess.DEVNULL)
    publisher = mqtt_connect(port)
    target = Module()
    sent, requests = {}, {}
    start = time.monotonic()
    end = start + WARMUP + seconds
    next_at, next_request = start, start + WARMUP
    period = 1.0 / RATE
    seq = slot = number = 0
    while True:
        now = time.monotonic()
        if now >= end:
            break
        readable, _, _ = select.select([masters[0]], [], [], 0)
        if readable:
            try:
                target.take(os.read(masters[0], 256), masters[0])
            except OSError:
                pass
        if now >= next_request:
            number += 1
            volts = 21.0 if number % 2 else 22.0
            payload = f'{{"id":"r{number}","config":{{"power_good":{volts}}}}}'.encode()
            requests[f"r{number}"] = time.time()
            mqtt_publish(publisher, b"bench/M0/config/set", payload)
            next_request += REQUEST_EVERY
        if now < next_at:
            time.sleep(min(next_at - now, 0.001))
            continue
        i = slot % n
        if i != 0 or now >= target.quiet_until:
            data = telegram(seq)
            written = time.time()
            try:
                os.write(masters[i], data)
            except OSError:
                pass
            if now >= start + WARMUP and i != 0:
                sent[(i, seq)] = written
        slot += 1
        if slot % n == 0:
            seq = (seq + 1) & 0xFFFF
        next_at += period / n
    # The last request's result (a write takes a few hundred milliseconds), but not forever.
    # Module 0 keeps answering meanwhile.
    last = f'"id":"r{number}"'
    deadline = time.monotonic() + 30
    while number and last not in open(received).read() and time.monotonic() < deadline:
        if select.select([masters[0]], [], [], 0.05)[0]:
            try:
                target.take(os.read(masters[0], 256), masters[0])
            except OSError:
                pass
    serve.send_signal(signal.SIGTERM)
    serve.wait(timeout=30)
    sub.terminate()
    sub.wait()
    broker.terminate()
    broker.wait()
    latencies, results, outcomes = [], [], {}
    state = re.compile(r'^(\d+\.\d+) bench/M(\d+)/state .*?"current":(\d+)\.(\d\d)')
    result = re.compile(r'^(\d+\.\d+) bench/M0/config/result .*"id":"(r\d+)".*"result":"(\w+)"')
    for line in open(received):
        m = state.match(line)
        if m:
            key = (int(m.group(2)), int(m.group(3)) * 100 + int(m.group(4)))
            if key in sent:
                latencies.append((float(m.group(1)) - sent.pop(key)) * 1000)
            continue
        m = result.match(line)
        if m and m.group(2) in requests:
            results.append((float(m.group(1)) - requests.pop(m.group(2))) * 1000)
            outcomes[m.group(3)] = outcomes.get(m.group(3), 0) + 1
    print(f"{n} modules at full line rate ({RATE} telegrams/s each), --interval 0, a set request to M0 every "
          f"{REQUEST_EVERY:.0f} s for {seconds:.0f} s, mosquitto on 127.0.0.1")
    print(f"  request to result: {len(results)} results {outcomes}, {len(requests)} without; "
          f"p50 {percentile(results, 50):.0f} ms, p99 {percentile(results, 99):.0f} ms, "
          f"max {max(results) if results else float('nan'):.0f} ms")
    print(f"  the other modules' state latency meanwhile: {len(latencies)} messages, {len(sent)} missing; "
          f"p50 {percentile(latencies, 50):.2f} ms, p99 {percentile(latencies, 99):.2f} ms, "
          f"max {max(latencies) if latencies else float('nan'):.2f} ms")


main()
