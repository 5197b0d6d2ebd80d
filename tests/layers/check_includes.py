#!/usr/bin/env python3
"""The folders' include directions: every #include of a project header must follow an edge
of the table below, the table holds no circle, and a project header is named with its folder
("link/serialline.h", not "serialline.h"). Exit 0 when all hold, 1 with each offence named."""
import os
import re
import sys

# Who may include whom. Lower layers first: link and language know nothing above them; the
# windows' folders know the layers below; app knows every window; cli and tools sit beside
# the windows and use no widgets; serve/ is the service behind efusectl serve.
ALLOWED = {
    "link": set(),
    "language": set(),
    "state": {"link", "language"},
    "access": set(),
    "config": {"link", "language", "state", "access"},
    "grafik": set(),
    "information": {"grafik"},
    "parameter2": {"link", "language", "state", "access", "config", "grafik"},
    "parameter": {"link", "language", "state", "access", "config"},
    "connection": {"link", "access"},
    "trend": {"link", "access"},
    "app": {"link", "language", "state", "access", "config", "grafik", "information",
            "parameter2", "parameter", "connection", "trend"},
    "serve": {"link", "language", "state", "config", "parameter2", "parameter"},
    "cli": {"link", "language", "state", "config", "parameter2", "parameter", "serve"},
    "tools": {"link"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def circles(table):
    """Each edge that closes a circle in the table, as 'a -> ... -> a'."""
    found = []

    def walk(start, node, path):
        for nxt in sorted(table.get(node, ())):
            if nxt == start:
                found.append(" -> ".join(path + [nxt]))
            elif nxt not in path and nxt in table:
                walk(start, nxt, path + [nxt])

    for folder in sorted(table):
        walk(folder, folder, [folder])
    return found


def offences(root):
    result = [f"the table has a circle: {c}" for c in circles(ALLOWED)]
    for folder in sorted(ALLOWED):
        for here, _dirs, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(here, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    first = header.split("/")[0]
                    if "/" not in header:
                        if not header.startswith("ui_") and os.path.exists(os.path.join(here, header)):
                            result.append(f'{shown}: "{header}" is named without its folder')
                        continue
                    if first == folder or not os.path.isdir(os.path.join(root, first)):
                        continue
                    if first not in ALLOWED.get(folder, set()):
                        result.append(f'{shown}: {folder}/ may not include {first}/ ("{header}")')
    return result


def self_test():
    """The check finds an include that runs up, one across, one without its folder, and a circle."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        files = {
            "link/a.h": '#include "app/form1.h"\n',                 # runs up
            "connection/c.cpp": '#include "trend/t.h"\n#include "c.h"\n',  # across; no folder
            "connection/c.h": "", "trend/t.h": "", "app/form1.h": "",
            "config/ok.cpp": '#include "link/a.h"\n#include "ui_x.h"\n',  # allowed
        }
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                f.write(text)
        found = offences(root)
    expected = ['link/a.h: link/ may not include app/ ("app/form1.h")',
                'connection/c.cpp: connection/ may not include trend/ ("trend/t.h")',
                'connection/c.cpp: "c.h" is named without its folder']
    assert sorted(found) == sorted(expected), found
    assert circles({"a": {"b"}, "b": {"a"}}) == ["a -> b -> a", "b -> a -> b"]
    assert circles(ALLOWED) == []


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
        print("the check finds what it should")
        return 0
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = offences(os.path.abspath(root))
    for p in problems:
        print(p)
    if not problems:
        print("every include follows the table of directions")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
