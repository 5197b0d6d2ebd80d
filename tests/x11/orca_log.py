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
    """Waits until Orca has handled a control taking the focus, in its log from line
    start_line on (what it says of the control is said by then); False after patience."""
    deadline = time.time() + patience
    while True:
        lines = log_lines()[start_line:]
        gained = [i for i, l in enumerate(lines) if "OBJECT EVENT: object:state-changed:focused (1," in l]
        if gained and any("^^^^^ PROCESS OBJECT EVENT object:state-changed:focused ^^^^^" in l
                          for l in lines[gained[0]:]):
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
