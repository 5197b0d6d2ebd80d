# The running tool as a screen reader reaches it over AT-SPI (Debian's pyatspi): finding
# it on the accessibility bus and pressing its buttons through their accessible action.
# Shared by tools/atspi_latency.py and the screen-reader test in tests/x11.
import time

import pyatspi


def find_app(deadline):
    """The tool's application object, or None if it has not appeared by deadline."""
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name in ("electronic-fuse", "Electronic fuse"):
                return app
        time.sleep(0.2)
    return None


def press(node, name):
    """Presses the push button called name below node; False when there is none."""
    if node is None:
        return False
    if node.getRoleName() == "push button" and node.name == name:
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i).lower() == "press":
                action.doAction(i)
                return True
    return any(press(node.getChildAtIndex(i), name) for i in range(node.childCount))


def find(node, test):
    """The first object at or below node for which test holds, depth first; or None."""
    if node is None:
        return None
    if test(node):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), test)
        if found is not None:
            return found
    return None


def find_all(node, test, out=None):
    """Every object at or below node for which test holds, depth first."""
    out = [] if out is None else out
    if node is None:
        return out
    if test(node):
        out.append(node)
    for i in range(node.childCount):
        find_all(node.getChildAtIndex(i), test, out)
    return out


def act(node):
    """Does the object's first accessible action (press, toggle, open a menu item)."""
    node.queryAction().doAction(0)


def window(app, names, deadline=None):
    """The tool's window titled by one of names, waiting until deadline when given."""
    while True:
        for w in app:
            if w is not None and w.name in names:
                return w
        if deadline is None or time.time() > deadline:
            return None
        time.sleep(0.2)


def open_menu_item(app, names):
    """Activates the main window's menu item called by one of names; False when there is none."""
    main_window = window(app, ("Visualisierung", "Visualization"))
    item = find(main_window, lambda n: n.getRoleName() == "menu item" and n.name in names)
    if item is None:
        return False
    act(item)
    return True


def lists(node):
    """Name and value of every list below node, as a screen reader reads them: the value is
    the list's text."""
    found = []
    for box in find_all(node, lambda n: n.getRoleName() == "combo box"):
        try:
            text = box.queryText()
            value = text.getText(0, text.characterCount)
        except NotImplementedError:
            value = None
        found.append((box.name, value))
    return found
