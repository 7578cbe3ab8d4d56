#!/usr/bin/python3
"""Mossgate's real window under the desktop's dark palette (Qt's GTK platform theme with GTK's dark
Adwaita), seen as a person sees it: screenshots of the X display, the texts found where a screen
reader finds them. With no appearance setting the window is dark, its menu bar too, and its texts
stand out (4.5:1); with the desktop portal preferring light it is light and readable; and when the
setting changes to dark while the window is open, it turns dark and stays readable."""
import os
import subprocess
import time

import pyatspi

from atspi_support import START_TIMEOUT, fail, named, poll

APP = os.environ["MOSSGATE_A11Y_APP"]
STANDIN = os.environ["MOSSGATE_PORTAL_STANDIN"]
MENU = (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)


class Shot:
    """A capture of the display (or of the part `crop` = (x, y, w, h) of it)."""

    def __init__(self, crop=None):
        command = ["import", "-window", "root", "-depth", "8"]
        self.x, self.y = 0, 0
        if crop:
            self.x, self.y = crop[0], crop[1]
            command += ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1])]
        data = subprocess.run(command + ["ppm:-"], capture_output=True, check=True).stdout
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def region(self, extents):
        x, y, w, h = extents
        out = []
        for j in range(max(0, y - self.y), min(self.height, y - self.y + h)):
            for i in range(max(0, x - self.x), min(self.width, x - self.x + w)):
                k = (j * self.width + i) * 3
                out.append(tuple(self.pixels[k:k + 3]))
        return out


def luminance(rgb):
    def linear(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def background(pixels):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def name(rgb):
    return "#%02x%02x%02x" % rgb


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def qt_app():
    """Mossgate's Qt accessibility tree: GTK, which Qt's GTK platform theme loads, may put an empty
    application of the same name on the bus beside it."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        try:
            if child is not None and child.name == "Mossgate" and any(
                    child.getChildAtIndex(j) is not None and child.getChildAtIndex(j).getRole() == pyatspi.ROLE_FRAME
                    for j in range(child.childCount)):
                return child
        except Exception:  # an application that went away meanwhile
            continue
    return None


def started():
    process = subprocess.Popen([APP])
    a = poll("Mossgate on the accessibility bus", qt_app, START_TIMEOUT)
    poll("the language screen", lambda: named(a, pyatspi.ROLE_LABEL, "Language / 言語"))
    poll("the menu bar", lambda: named(a, MENU, "Help"))
    # Drawn: not the bare display's black, and the same in two captures in a row.
    seen = []
    poll("the window drawn", lambda: seen.append(window_colour(a)) or
         (len(seen) > 1 and seen[-1] == seen[-2] and seen[-1] != (0, 0, 0)))
    return process, a


def stopped(process):
    process.terminate()
    process.wait(10)
    poll("Mossgate gone from the accessibility bus", lambda: qt_app() is None)


def frame_of(a):
    return poll("the window", lambda: next((n for n in [a.getChildAtIndex(i) for i in range(a.childCount)]
                                            if n is not None and n.getRole() == pyatspi.ROLE_FRAME), None))


def window_colour(a):
    """The window's colour below the menu bar, beside the language screen's column."""
    x, y, w, h = extents(frame_of(a))
    patch = (x + 10, y + h // 2, 60, 60)
    return background(Shot(patch).region(patch))


def faults(a, dark, when):
    """What is wrong with the window as it is drawn now."""
    found = []
    shot = Shot()
    x, y, w, h = extents(frame_of(a))
    window = background(shot.region((x + 10, y + h // 2, 60, 60)))
    if (luminance(window) < 0.2) != dark:
        found.append("%s: the window is %s, not %s" % (when, name(window), "dark" if dark else "light"))
    texts = [("the title", named(a, pyatspi.ROLE_LABEL, "Language / 言語")),
             ("the prompt", named(a, pyatspi.ROLE_LABEL, "Choose your language. / 表示言語を選んでください。")),
             ("English", named(a, pyatspi.ROLE_PUSH_BUTTON, "English")),
             ("日本語", named(a, pyatspi.ROLE_PUSH_BUTTON, "日本語")),
             ("the menu bar's Mossgate", named(a, MENU, "Mossgate")),
             ("the menu bar's Help", named(a, MENU, "Help"))]
    for what, node in texts:
        if node is None:
            found.append("%s: %s not found" % (when, what))
            continue
        pixels = shot.region(extents(node))
        behind = background(pixels)
        ratio = max(contrast(p, behind) for p in pixels)
        if ratio < 4.5:
            found.append("%s: %s is drawn at %.2f:1 on %s" % (when, what, ratio, name(behind)))
        if what.startswith("the menu bar") and (luminance(behind) < 0.2) != dark:
            found.append("%s: %s sits on %s in a %s window" % (when, what, name(behind), "dark" if dark else "light"))
    return found


problems = []

# The desktop's dark palette, no appearance setting: dark.
process, a = started()
problems += faults(a, True, "GTK dark, no portal")
stopped(process)

# The portal prefers light: light, on the same dark desktop.
portal = subprocess.Popen([STANDIN, "2"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
if portal.stdout.readline().strip() != b"ready":
    fail("the stand-in portal did not start")
process, a = started()
problems += faults(a, False, "GTK dark, the portal prefers light")

# The setting changes to dark while the window is open: it turns dark, no restart.
portal.stdin.write(b"1\n")
portal.stdin.flush()
changed = time.monotonic()
end = changed + 10
while luminance(window_colour(a)) >= 0.2 and time.monotonic() < end:
    time.sleep(0.05)
took = time.monotonic() - changed
problems += faults(a, True, "after the setting changed to dark")
print("turned dark %.2f s after the setting changed" % took)
stopped(process)
portal.stdin.close()
portal.wait(10)

if problems:
    fail("\n  ".join([""] + problems))
print("dark desktop check passed")
