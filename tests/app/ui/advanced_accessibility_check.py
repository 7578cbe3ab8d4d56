#!/usr/bin/python3
"""What a screen reader finds in the Advanced sheet over AT-SPI: the tabs as page tabs, the open one
selected, the status values and log lines as readable text that takes the keyboard focus, the check
boxes and steppers with their names and values, the language choice as radio buttons, and the press
action on tabs, rows and buttons. Started on the home screen of a signed-in user (accessibility.sh
with a configuration)."""
import json
import os

import pyatspi

from atspi_support import START_TIMEOUT, app, checked, fail, focused, keys, named, nodes, poll, press, selected

CONFIG = os.path.join(os.environ["XDG_CONFIG_HOME"], "com.brackwell.mossgate", "config.json")


def saved():
    with open(CONFIG, encoding="utf-8") as f:
        return json.load(f)


TEXT = (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC)
a = poll("Mossgate on the accessibility bus", app, START_TIMEOUT)
press(poll("the Advanced button", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Advanced")))
sheet = poll("the Advanced sheet", lambda: named(a, pyatspi.ROLE_DIALOG, "Advanced"))

# Status: the first tab, selected; its values and the recent log line are readable.
status = poll("the Status tab", lambda: named(sheet, pyatspi.ROLE_PAGE_TAB, "Status"))
if not checked(status) or not selected(status):
    fail("the Status tab is not the selected one")
for tab in ("Safety", "Logs", "Manage"):
    node = poll("the %s tab" % tab, lambda: named(sheet, pyatspi.ROLE_PAGE_TAB, tab))
    if checked(node) or selected(node):
        fail("the %s tab reads as selected" % tab)
account = poll("the account value", lambda: named(sheet, TEXT, "user@example.com"))
if not account.getState().contains(pyatspi.STATE_FOCUSABLE):
    fail("the account value takes no keyboard focus")
poll("the mode value", lambda: named(sheet, TEXT, "Read-only"))
poll("the Claude Desktop value", lambda: named(sheet, TEXT, "Connected"))
poll("a recent log line", lambda: named(sheet, TEXT, "GUI launched"))

# Safety: check boxes and a stepper, worked through the accessibility interfaces.
safety = named(sheet, pyatspi.ROLE_PAGE_TAB, "Safety")
press(safety)
poll("the Safety tab selected", lambda: selected(safety) and not selected(status))
read_only = poll("the read-only check box", lambda: named(sheet, pyatspi.ROLE_CHECK_BOX, "Read-only mode"))
if not checked(read_only):
    fail("read-only mode reads as off")
trash = poll("the trash check box", lambda: named(sheet, pyatspi.ROLE_CHECK_BOX, "Allow moving to Trash"))
press(trash)
poll("allowTrash saved", lambda: saved()["safety"]["allowTrash"] is True)
# Further down the scrolling tab: taking the focus brings it into view.
body = poll("the body stepper", lambda: named(sheet, pyatspi.ROLE_SPIN_BUTTON, "Max body characters", showing=False))
body.queryComponent().grabFocus()
value = body.queryValue()
if value.currentValue != 4000 or value.minimumValue != 200 or value.maximumValue != 10000:
    fail("the body stepper reads %s in %s..%s" % (value.currentValue, value.minimumValue, value.maximumValue))
value.currentValue = 4200
poll("maxBodyChars saved", lambda: saved()["safety"]["maxBodyChars"] == 4200)

# Logs: the lines are readable text, Clear is a button.
press(named(sheet, pyatspi.ROLE_PAGE_TAB, "Logs"))
poll("a log line", lambda: named(sheet, TEXT, "GUI launched"))
clear = poll("Clear", lambda: named(sheet, pyatspi.ROLE_PUSH_BUTTON, "Clear"))
# The list is the next Tab stop after Clear: a line takes the focus, Ctrl+A selects it all, and
# Shift+Tab goes back to Clear.
clear.queryComponent().grabFocus()
poll("Clear focused", lambda: focused(clear))
keys("Tab")
line = poll("a focused log line", lambda: next((n for n in nodes(sheet) if n.getRole() in TEXT and focused(n)), None))
keys("ctrl+a")
poll("the line selected", lambda: line.queryText().getNSelections() == 1
     and line.queryText().getSelection(0) == (0, line.queryText().characterCount))
keys("shift+Tab")
poll("Clear focused again", lambda: focused(clear))

# Manage: the rows are buttons, the languages a choice; Japanese relabels the sheet in place.
press(named(sheet, pyatspi.ROLE_PAGE_TAB, "Manage"))
for row in ("Sign in again", "Redo AI connection", "Test connection", "Copy Claude Code command",
            "Copy config JSON", "Open settings folder", "Delete app password"):
    poll(row, lambda: named(sheet, pyatspi.ROLE_PUSH_BUTTON, row, showing=False))
english = poll("English", lambda: named(sheet, pyatspi.ROLE_RADIO_BUTTON, "English"))
if not checked(english):
    fail("English reads as not chosen")
press(poll("日本語", lambda: named(sheet, pyatspi.ROLE_RADIO_BUTTON, "日本語")))
manage = poll("the Manage tab in Japanese", lambda: named(a, pyatspi.ROLE_PAGE_TAB, "管理"))
if not checked(manage):
    fail("the Manage tab is no longer selected after the language switch")
poll("language saved", lambda: saved().get("language") == "ja")
press(poll("閉じる", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "閉じる")))
poll("the sheet closed", lambda: named(a, pyatspi.ROLE_PAGE_TAB, "管理") is None)
print("Advanced sheet accessibility check passed")
