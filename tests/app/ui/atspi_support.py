"""What the AT-SPI checks share: finding Mossgate on the accessibility bus, walking its nodes,
waiting for one to turn up, pressing it as a screen reader does, and keys typed on the display."""
import subprocess
import sys
import time

import pyatspi


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


# How long the app may take to appear on the bus: it starts under the sanitizers too, on a machine
# that runs other tests at the same time.
START_TIMEOUT = 60.0


def poll(what, find, timeout=15.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == "Mossgate":
            return child
    return None


def nodes(root, showing=True):
    out, stack = [], [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            if not showing or node.getState().contains(pyatspi.STATE_SHOWING) or node.getRole() == pyatspi.ROLE_APPLICATION:
                out.append(node)
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:  # a node that went away while the screen changed
            continue
    return out


def named(root, roles, name, showing=True):
    roles = roles if isinstance(roles, tuple) else (roles,)
    for node in nodes(root, showing):
        try:
            if node.getRole() in roles and node.name == name:
                return node
        except Exception:
            continue
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names and "press" not in names:
        fail("%s has no press action (%s)" % (node.name, names))
    action.doAction(names.index("Press") if "Press" in names else names.index("press"))


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def selected(node):
    return node.getState().contains(pyatspi.STATE_SELECTED)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def keys(*names):
    """Presses keys (xdotool names: F10, Escape, alt+h) in Mossgate's window, which first takes the
    input focus: the app's shortcuts work only in the active window, and Xvfb has no window manager
    to make it so."""
    for window in subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Mossgate$"],
                                 capture_output=True, text=True).stdout.split():
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def type_text(text):
    """Types ASCII text into the focused control."""
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
