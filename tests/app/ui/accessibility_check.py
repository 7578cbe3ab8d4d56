#!/usr/bin/python3
"""What a screen reader finds in Mossgate over AT-SPI: the controls of the first screens with
their visible text as name and the right role, the texts a person reads, and the press action
moving through the flow (language -> welcome -> sign-in)."""
import pyatspi

from atspi_support import app, fail, named, poll, press

a = poll("Mossgate on the accessibility bus", app)

# Language screen: the rows are buttons named by their language, the heading is readable.
english = poll("the English row", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "English"))
poll("the Japanese row", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "日本語"))
poll("the heading", lambda: named(a, pyatspi.ROLE_LABEL, "Language / 言語"))
if not english.getState().contains(pyatspi.STATE_FOCUSABLE):
    fail("the English row takes no keyboard focus")
press(english)

# Welcome: texts and the main button, pressed through the accessibility action.
poll("the welcome title", lambda: named(a, pyatspi.ROLE_LABEL, "Connect iCloud Mail to your AI"))
poll("a bullet", lambda: named(a, pyatspi.ROLE_LABEL, "Safety first"))
start = poll("Get started", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Get started"))
press(start)

# Sign-in: the fields carry their labels, the password field is a password field.
poll("the e-mail field", lambda: named(a, pyatspi.ROLE_TEXT, "iCloud email") or named(a, pyatspi.ROLE_ENTRY, "iCloud email"))
# Qt 6.4 gives a password field no name of its own; its label stands right before it.
poll("the password field", lambda: named(a, pyatspi.ROLE_PASSWORD_TEXT, ""))
poll("the password label", lambda: named(a, pyatspi.ROLE_LABEL, "Apple app-specific password"))
guide = poll("the guide button", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Show me how (first time? start here)"))
poll("Connect & continue", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Connect & continue"))
press(guide)
sheet = poll("the guide sheet", lambda: named(a, pyatspi.ROLE_DIALOG, "How to create an app-specific password"))
poll("step 1", lambda: named(sheet, pyatspi.ROLE_LABEL, "1. Press 'Open the Apple ID page' below (it opens in your browser)."))
close = poll("Close", lambda: named(sheet, pyatspi.ROLE_PUSH_BUTTON, "Close"))
press(close)
poll("the sheet closed", lambda: named(a, pyatspi.ROLE_DIALOG, "How to create an app-specific password") is None)
print("accessibility check passed")
