#!/usr/bin/python3
"""Quitting Mossgate from its menu while the password is on its way into the keyring: the process
waits for the keyring, the window says so, and the password is stored afterwards. The keyring
daemon is held still (SIGSTOP) meanwhile, as one behind an unlock prompt nobody has answered yet."""
import os
import signal
import subprocess
import time

import pyatspi

from atspi_support import START_TIMEOUT, app, fail, focused, keys, named, poll, press, type_text

ACCOUNT = "quit@example.com"
PASSWORD = "abcd-efgh-ijkl-mnop"
WAITING = "Waiting for the keyring before quitting…"
TEXT = (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)


def keyring_pid():
    """The process that owns the Secret Service's name on this session bus."""
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus",
                          "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets"],
                         capture_output=True, text=True, check=True).stdout
    return int(out.split()[1].rstrip(",)"))  # "(uint32 1234,)"


def running(pid):
    """Not ended (a process that ended but is not reaped yet counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


a = poll("Mossgate on the accessibility bus", app, START_TIMEOUT)
pid = a.get_process_id()
press(poll("Get started", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Get started")))
email = poll("the e-mail field", lambda: named(a, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), "iCloud email"))
email.queryComponent().grabFocus()
type_text(ACCOUNT)
poll("the address typed", lambda: email.queryText().getText(0, -1) == ACCOUNT)
password = poll("the password field", lambda: named(a, pyatspi.ROLE_PASSWORD_TEXT, "Apple app-specific password"))
password.queryComponent().grabFocus()
type_text(PASSWORD)
poll("the password typed", lambda: password.queryText().characterCount == len(PASSWORD))
connect = poll("Connect & continue", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Connect & continue"))

keyring = keyring_pid()
os.kill(keyring, signal.SIGSTOP)
try:
    press(connect)
    poll("the password on its way", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Connecting…"))
    # The menu from the keyboard: F10 opens it on About, Down moves to Quit, Return runs it.
    keys("F10")
    quit_item = poll("Quit in the menu", lambda: named(a, pyatspi.ROLE_MENU_ITEM, "Quit Mossgate"))
    poll("About focused", lambda: focused(named(a, pyatspi.ROLE_MENU_ITEM, "About Mossgate")))
    keys("Down")
    poll("Quit focused", lambda: focused(quit_item))
    keys("Return")
    end = time.monotonic() + 15
    while not named(a, TEXT, WAITING):
        if not running(pid):
            fail("Mossgate ended while the password was still on its way into the keyring")
        if time.monotonic() > end:
            fail("timed out waiting for the notice %r" % WAITING)
        time.sleep(0.1)
finally:
    os.kill(keyring, signal.SIGCONT)

poll("Mossgate to end once the keyring answered", lambda: not running(pid), timeout=30)
found = subprocess.run(["secret-tool", "lookup", "service", "com.brackwell.mossgate", "account", ACCOUNT],
                       capture_output=True, text=True, timeout=30).stdout
if found != PASSWORD:
    fail("the keyring holds %r for %s after the quit" % (found, ACCOUNT))
print("quit check passed")
