#!/usr/bin/python3
# What Orca said, read from its debug log ($ORCA_LOG, written by with_orca.sh): one
# utterance per line "SPEECH OUTPUT: '...'". Waits poll the log until the utterance is
# there; their bound (ORCA_PATIENCE seconds, default 60) only guards against a hang.
# Usage: orca_log.py run ARGS...        runs Orca with ARGS, its debug log written line by
#                                       line (Orca's own buffers 8 KiB and holds the last
#                                       utterances back), beside other Orcas of other sessions
#        orca_log.py wait TEXT [FROM]   waits for an utterance containing TEXT, said as
#                                       utterance number FROM or later (default 0)
#        orca_log.py count              prints how many utterances there are so far
import builtins
import os
import re
import runpy
import sys
import time

# The utterance, then the voice Orca would use for it.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(\{.*\})?$")
PATIENCE = float(os.environ.get("ORCA_PATIENCE", "60"))
# A control taking the focus, in the event manager's lines (a name may hold brackets), and the
# end of Orca's handling of such an event.
FOCUS_GAINED = re.compile(r"object:state-changed:focused \[.*\] \(1,")
FOCUS_DONE = "^^^^^ PROCESS OBJECT EVENT object:state-changed:focused ^^^^^"


def utterances():
    """Everything Orca has said so far, in order."""
    try:
        with open(os.environ["ORCA_LOG"], encoding="utf-8", errors="replace") as log:
            return [m.group(1) for m in map(SPEECH.search, log) if m]
    except FileNotFoundError:
        return []


def log_lines():
    """Orca's whole debug log so far, line by line."""
    try:
        with open(os.environ["ORCA_LOG"], encoding="utf-8", errors="replace") as log:
            return log.read().splitlines()
    except FileNotFoundError:
        return []


def wait_for_focus_handled(start_line, patience=PATIENCE):
    """Waits until a control has taken the focus after line start_line of Orca's log and Orca
    has caught up with the focus: it has handled every control that took it so far (what it
    says of the last one is said by then); False after patience. Orca handles events in the
    order they came and drops one for a control that has lost the focus again meanwhile: on a
    loaded machine it may still be busy with an earlier Tab's controls when this one's come."""
    deadline = time.time() + patience
    while True:
        lines = log_lines()
        queued = [i for i, l in enumerate(lines) if "EVENT MANAGER: Queueing " in l and FOCUS_GAINED.search(l)]
        handled = [i for i, l in enumerate(lines) if "EVENT MANAGER: Dequeued " in l and FOCUS_GAINED.search(l)]
        if (queued and queued[-1] >= start_line and len(handled) == len(queued)
                and any(FOCUS_DONE in l for l in lines[handled[-1]:])):
            return True
        if time.time() > deadline:
            return False
        time.sleep(0.1)


def wait_for(test, start=0, patience=PATIENCE):
    """The first utterance from number start on for which test holds, once it has been
    said; None after patience seconds."""
    deadline = time.time() + patience
    while True:
        said = utterances()[start:]
        for text in said:
            if test(text):
                return text
        if time.time() > deadline:
            return None
        time.sleep(0.1)


def run_orca(args):
    plain_open = builtins.open

    def line_buffered_open(file, mode="r", buffering=-1, *rest, **named):
        if file == os.environ["ORCA_LOG"] and "w" in mode:
            buffering = 1
        return plain_open(file, mode, buffering, *rest, **named)

    builtins.open = line_buffered_open
    sys.argv = ["orca"] + args
    launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
    # Orca refuses to start beside any other Orca of this user on the machine (and its
    # --replace kills them all by name): this one has a session of its own and lets them be.
    launcher["main"].__globals__["otherOrcas"] = lambda: []
    return launcher["main"]()


def main():
    if sys.argv[1] == "run":
        return run_orca(sys.argv[2:])
    if sys.argv[1] == "count":
        print(len(utterances()))
        return 0
    if sys.argv[1] == "wait":
        start = int(sys.argv[3]) if len(sys.argv) > 3 else 0
        return 0 if wait_for(lambda t: sys.argv[2] in t, start) is not None else 1
    return 2


if __name__ == "__main__":
    sys.exit(main())
