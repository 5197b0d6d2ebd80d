#!/usr/bin/python3
# The real tool as a blind user meets it with Orca (run inside with_orca.sh under xvfb-run,
# against the module simulator): a window is opened, takes the keyboard, and is walked with
# Tab; what Orca says is read from its log. Every list must be spoken with its caption and
# then its value as the list offers it over AT-SPI, and the window announced by its title as
# a window.
# Usage: orca_walk.py TOOL SIMULATOR SCENARIO
#   single-port   the single-port dialog after a read: its status line is spoken where the
#                 focus is not, every list with its value, a new value while a list has the focus
#   two-port      the same for the two-port dialog, and a read that fails spoken as well
#   windows       the connection window (its state line spoken when the module goes) and the
#                 trend window
#   english       the single-port dialog, the connection and the trend window in English
# Some lists' values are also checked against the simulator's factory settings and the
# windows' defaults.
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools"))
sys.path.insert(0, here)
from atspi_tool import find, find_app, lists, open_menu_item, press, window  # noqa: E402
import orca_log  # noqa: E402

PATIENCE = orca_log.PATIENCE


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True).stdout.split()


def give_keyboard(title):
    """Hands the keyboard to the window titled title (there is no window manager to do it),
    once it is mapped."""
    deadline = time.time() + PATIENCE
    while time.time() < deadline:
        ids = xdotool("search", "--onlyvisible", "--name", "^%s$" % title)
        if ids:
            xdotool("windowfocus", "--sync", ids[0])
            return
        time.sleep(0.1)
    raise Failure("window %s not mapped" % title)


def said_after(start, text):
    """Waits until Orca has said text (a whole utterance) as utterance start or later;
    gives its number."""
    found = orca_log.wait_for(lambda t: t == text, start)
    expect(found is not None, "Orca did not say %r; it said %r" % (text, orca_log.utterances()[start:]))
    return start + orca_log.utterances()[start:].index(text)


def tab_walk(names_values, steps):
    """Tabs through the window until Orca has spoken every list of names_values with its
    value, at most steps times; each Tab waits for what Orca says of the next control."""
    missing = set(names_values)
    for _ in range(steps):
        start = len(orca_log.utterances())
        tab_once()
        said = orca_log.utterances()
        for i in range(start, len(said) - 1):
            for name, value in list(missing):
                # A list beside a caption of its own is spoken by the caption ("Port:").
                spoken = [c + role for c in (name, name + ":") for role in (" combo box.", " editable combo box.")]
                if said[i] in spoken and said[i + 1] == "%s." % value:
                    missing.discard((name, value))
        if not missing:
            return
    raise Failure("lists not spoken with caption and value: %r; Orca said %r" % (sorted(missing), orca_log.utterances()))


def focused_list(app, title):
    """Name, value and items of the list that has the focus in window title, or None."""
    w = window(app, (title,))
    box = find(w, lambda n: n.getRoleName() == "combo box" and n.getState().contains(pyatspi.STATE_FOCUSED))
    if box is None:
        return None
    text = box.queryText()
    drop_down = box.getChildAtIndex(0)
    items = [drop_down.getChildAtIndex(i).name for i in range(drop_down.childCount)]
    return box.name, text.getText(0, text.characterCount), items


class Tool:
    """The tool against the simulator on COM1, both ended by close()."""

    def __init__(self, tool, sim, variant, data):
        self.path = tool
        self.data = data
        self.sim = subprocess.Popen([sim, "--port", "COM1", "--variant", variant, "--rate", "10", "--stdin-control"],
                                    stdin=subprocess.PIPE, stdout=open(os.path.join(data, "sim.out"), "w"),
                                    stderr=subprocess.STDOUT, text=True)
        self.tool = None
        self.app = None

    def start(self):
        """Starts the tool once the simulator is ready; waits until it is on the accessibility
        bus and has shown the module's first telegram."""
        deadline = time.time() + PATIENCE
        while "ready" not in open(os.path.join(self.data, "sim.out")).read():
            expect(time.time() < deadline, "simulator not ready")
            time.sleep(0.1)
        self.tool = subprocess.Popen([self.path], stdout=open(os.path.join(self.data, "tool.out"), "w"),
                                     stderr=subprocess.STDOUT)
        self.app = find_app(time.time() + PATIENCE)
        expect(self.app is not None, "the tool is not on the accessibility bus")
        main = window(self.app, ("Visualisierung",), time.time() + PATIENCE)
        expect(main is not None, "no main window")
        # The first telegram shown, the tool knows which dialog the module takes.
        deadline = time.time() + PATIENCE
        while find(main, lambda n: n.name.startswith("Kanal 1, aktueller Strom: ")) is None:
            expect(time.time() < deadline, "no telegram shown")
            time.sleep(0.2)

    def simulator(self, line):
        self.sim.stdin.write(line + "\n")
        self.sim.stdin.flush()

    def close(self):
        if self.tool is not None:
            self.tool.kill()
            self.tool.wait()
        self.sim.kill()
        self.sim.wait()


def open_window(tool, title, how):
    """Opens window title by how(), gives it the keyboard; Orca must announce it as a window."""
    start = len(orca_log.utterances())
    how()
    w = window(tool.app, (title,), time.time() + PATIENCE)
    expect(w is not None, "window %s did not open" % title)
    expect(w.getRoleName() in ("frame", "dialog"), "%s is a %s to screen readers" % (title, w.getRoleName()))
    give_keyboard(title)
    said = orca_log.wait_for(lambda t: t.startswith(title + " frame") or t.startswith(title + " dialog"), start)
    expect(said is not None, "window %s not announced as a window: %r" % (title, orca_log.utterances()[start:]))
    print("announced: %s" % said)
    return w


def walk(w, steps, known):
    """Tabs through window w until every list has been spoken with its value; known are lists
    and the values they must have (the simulator's factory settings, the window's defaults)."""
    fields = lists(w)
    for pair in known:
        expect(pair in fields, "%r not among the lists %r" % (pair, fields))
    tab_walk(fields, steps)


def dialog(tool, title, configure, read, success, steps, known):
    w = open_window(tool, title, lambda: expect(press(window(tool.app, ("Visualisierung", "Visualization")), configure),
                                                "no button " + configure))
    start = len(orca_log.utterances())
    expect(press(w, read), "no button " + read)
    # The read's outcome is spoken though the focus is not on the status line.
    said_after(start, "notification " + success)
    fields = lists(w)
    expect(fields and all(v for _, v in fields), "lists without a value: %r" % fields)
    print("lists: %r" % fields)
    walk(w, steps, known)
    return w


def tab_once():
    """Tabs once and waits until Orca has handled the control that took the focus."""
    start = len(orca_log.log_lines())
    xdotool("key", "Tab")
    expect(orca_log.wait_for_focus_handled(start), "Orca heard of no control taking the focus")


def change_focused_list(tool, title):
    """A new value of the focused list is spoken at once."""
    for _ in range(60):
        now = focused_list(tool.app, title)
        if now is not None:
            break
        tab_once()
    expect(now is not None, "no list took the focus")
    name, value, items = now
    expect(value in items and len(items) > 1, "list %s: %r not among %r" % (name, value, items))
    # The next value down, or up from the last one.
    key, expected = ("Down", items[items.index(value) + 1]) if value != items[-1] else ("Up", items[-2])
    start = len(orca_log.utterances())
    xdotool("key", key)
    said_after(start, expected + ".")
    print("followed: %s -> %s" % (value, expected))


def log_tail():
    """What Orca heard and did last, for a failure's report."""
    try:
        with open(os.environ["ORCA_LOG"], encoding="utf-8", errors="replace") as log:
            lines = [l.rstrip() for l in log if "EVENT MANAGER: " in l or "SPEECH OUTPUT" in l or "DEFAULT: " in l]
    except OSError:
        return ""
    return "\n".join(l[:200] for l in lines[-80:])


def main():
    tool_path, sim_path, scenario = sys.argv[1:4]
    data = tempfile.TemporaryDirectory()
    os.environ["XDG_DATA_HOME"] = data.name
    os.environ["XDG_CONFIG_HOME"] = os.path.join(data.name, "config")
    variant = "15" if scenario in ("two-port", "two-port-english") else "17"
    tool = Tool(tool_path, sim_path, variant, data.name)
    try:
        tool.start()
        give_keyboard("Visualisierung")
        if scenario == "english":
            expect(press(window(tool.app, ("Visualisierung",)), "English"), "no button English")
            window(tool.app, ("Visualization",), time.time() + PATIENCE)
            dialog(tool, "Configuration", "Configuration", "Load configuration", "Transmission successful!", 60,
                   [("Channel 2, configured current [A]", "10"), ("Power good threshold [V]", "21,4")])
        elif scenario == "single-port":
            dialog(tool, "Konfiguration", "Konfiguration", "Konfiguration laden", "Übertragung erfolgreich!", 60,
                   [("Kanal 2, konfigurierter Strom [A]", "10"), ("Power Good Schwellwert [V]", "21,4"),
                    ("Auslösezeit [s]", "100,0")])
            change_focused_list(tool, "Konfiguration")
        elif scenario == "two-port":
            w = dialog(tool, "Konfiguration", "Konfiguration", "Konfiguration laden", "Übertragung erfolgreich!", 80,
                       [("Kanal 2, konfigurierter Strom [A]", "8"), ("Kanal 4, Auslösezeit [s]", "0,1"),
                        ("Power Good Schwellwert [V]", "21,4")])
            change_focused_list(tool, "Konfiguration")
            # A read the module does not answer: its failure is spoken where the focus is.
            tool.simulator("config-mute on")
            start = len(orca_log.utterances())
            expect(press(w, "Konfiguration laden"), "no button Konfiguration laden")
            said_after(start, "notification Kommunikation fehlgeschlagen!")
        elif scenario == "two-port-english":
            expect(press(window(tool.app, ("Visualisierung",)), "English"), "no button English")
            window(tool.app, ("Visualization",), time.time() + PATIENCE)
            w = dialog(tool, "Configuration", "Configuration", "Load configuration", "Transmission successful!", 80,
                       [("Channel 2, configured current [A]", "8"), ("Channel 4, Fuse delay [s]", "0,1"),
                        ("Power good threshold [V]", "21,4")])
            tool.simulator("config-mute on")
            start = len(orca_log.utterances())
            expect(press(w, "Load configuration"), "no button Load configuration")
            said_after(start, "notification Communikation error!")
        if scenario in ("windows", "english"):
            title = "Verbindung" if scenario == "windows" else "Connection"
            item = "Verbindung..." if scenario == "windows" else "Connection..."
            w = open_window(tool, title, lambda: expect(open_menu_item(tool.app, (item,)), "no menu item " + item))
            walk(w, 40, [("Port", "COM1"), ("Gewählten Adapter als" if scenario == "windows" else "Chosen adapter as", "COM1")])
        if scenario == "english":
            w = open_window(tool, "Trend", lambda: expect(open_menu_item(tool.app, ("Trend...",)), "no menu item Trend..."))
            walk(w, 40, [("Visible range", "1 minute")])
        if scenario == "windows":
            # The module goes while the focus is in the window: its state line is spoken.
            start = len(orca_log.utterances())
            tool.sim.kill()
            lost = orca_log.wait_for(lambda t: t.startswith("notification Verbindung verloren"), start)
            expect(lost is not None, "loss not spoken: %r" % orca_log.utterances()[start:])
            w = open_window(tool, "Verlauf", lambda: expect(open_menu_item(tool.app, ("Verlauf...",)),
                                                           "no menu item Verlauf..."))
            walk(w, 40, [("Sichtbarer Bereich", "1 Minute")])
    except Failure as failure:
        print("FAIL: %s" % failure)
        print("Orca's log, last lines:\n" + log_tail())
        return 1
    finally:
        tool.close()
        data.cleanup()
    print("PASS")
    return 0


sys.exit(main())
