"""What the serve benchmarks (measure_serve.py, measure_config.py) share: a module's status
telegram, a mosquitto on a free loopback port, pseudo-terminals that stand in for the lines."""
import os, socket, subprocess, time, tty


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def xor(data):
    check = 0
    for b in data:
        check ^= b
    return check


def telegram(seq):
    """A four-channel module's status telegram; current 1 carries seq, so that the state
    message names the telegram it came from."""
    t = bytearray(31)
    t[0], t[1] = 0xE4, 0x17
    values = [seq & 0xFFFF, 120, 480, 35, 310, 150, 520, 60, 2410, 2385]
    for i, v in enumerate(values):
        t[4 + 2 * i], t[5 + 2 * i] = v >> 8, v & 0xFF
    t[24], t[25] = 0xAA, 0xAA
    t[28], t[29], t[30] = xor(t[2:28]), 0xE4, 0x16
    return bytes(t)


def start_broker(work):
    """mosquitto on 127.0.0.1 with TCP_NODELAY, once it accepts connections: (process, port)."""
    port = free_port()
    conf = os.path.join(work, "mosquitto.conf")
    open(conf, "w").write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n")
    broker = subprocess.Popen([os.environ.get("MOSQUITTO", "/usr/sbin/mosquitto"), "-c", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return broker, port
        except OSError:
            if time.monotonic() > deadline or broker.poll() is not None:
                raise RuntimeError(f"mosquitto did not start on port {port}")
            time.sleep(0.05)


def open_lines(n, work, tag):
    """n pseudo-terminals in raw mode, each behind a link in work: (masters, NAME=PATH list)."""
    masters, modules = [], []
    for i in range(n):
        master, slave = os.openpty()
        tty.setraw(slave)
        link = os.path.join(work, f"{tag}-m{i}")
        os.symlink(os.ttyname(slave), link)
        os.close(slave)
        masters.append(master)
        modules.append(f"M{i}={link}")
    return masters, modules


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))] if values else float("nan")
