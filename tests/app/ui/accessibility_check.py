#!/usr/bin/python3
"""What a screen reader finds in Mossgate over AT-SPI: the controls of the first screens with
their visible text as name and the right role, the texts a person reads, the menu bar from the
keyboard, the password field by its label and never its typed text, and the press action moving
through the flow (language -> welcome -> sign-in)."""
import pyatspi

from atspi_support import START_TIMEOUT, app, fail, focused, keys, named, poll, press, type_text

a = poll("Mossgate on the accessibility bus", app, START_TIMEOUT)

# Language screen: the rows are buttons named by their language, the heading is readable.
english = poll("the English row", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "English"))
poll("the Japanese row", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "日本語"))
poll("the heading", lambda: named(a, pyatspi.ROLE_LABEL, "Language / 言語"))
if not english.getState().contains(pyatspi.STATE_FOCUSABLE):
    fail("the English row takes no keyboard focus")

# The menu bar: its titles read without their mnemonic marks; F10 opens the first menu on its first
# item, Escape closes it and gives the focus back.
MENU = (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM)
poll("the application menu's title", lambda: named(a, MENU, "Mossgate"))
poll("the Help menu's title", lambda: named(a, MENU, "Help"))
english.queryComponent().grabFocus()
poll("the English row focused", lambda: focused(english))
keys("F10")
about = poll("About, focused, after F10",
             lambda: (lambda n: n if n is not None and focused(n) else None)(named(a, pyatspi.ROLE_MENU_ITEM, "About Mossgate")))
poll("Quit", lambda: named(a, pyatspi.ROLE_MENU_ITEM, "Quit Mossgate"))
keys("Escape")
poll("the menu closed", lambda: named(a, pyatspi.ROLE_MENU_ITEM, "About Mossgate") is None)
poll("the focus back on the English row", lambda: focused(english))
keys("alt+h")
poll("the Help item after Alt+H",
     lambda: named(a, pyatspi.ROLE_MENU_ITEM, "How to create an Apple app-specific password"))
keys("Escape")
poll("the Help menu closed",
     lambda: named(a, pyatspi.ROLE_MENU_ITEM, "How to create an Apple app-specific password") is None)
press(english)

# Welcome: texts and the main button, pressed through the accessibility action.
poll("the welcome title", lambda: named(a, pyatspi.ROLE_LABEL, "Connect iCloud Mail to your AI"))
poll("a bullet", lambda: named(a, pyatspi.ROLE_LABEL, "Safety first"))
start = poll("Get started", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Get started"))
press(start)

# Sign-in: the fields carry their labels, the password field is a password field.
email = poll("the e-mail field", lambda: named(a, pyatspi.ROLE_TEXT, "iCloud email") or named(a, pyatspi.ROLE_ENTRY, "iCloud email"))
# What was typed reads back, also the word at the caret at its end (where Qt's own search hangs).
email.queryComponent().grabFocus()
poll("the e-mail field focused", lambda: focused(email))
type_text("me@icloud.com")
poll("the address typed", lambda: email.queryText().getText(0, -1) == "me@icloud.com")
end = email.queryText().characterCount
word = email.queryText().getTextAtOffset(end, pyatspi.TEXT_BOUNDARY_WORD_START)[0]
if word != "com":
    fail("the word at the end of the address reads %r" % word)
password = poll("the password field", lambda: named(a, pyatspi.ROLE_PASSWORD_TEXT, "Apple app-specific password"))
poll("the password label", lambda: named(a, pyatspi.ROLE_LABEL, "Apple app-specific password"))
# What was typed never reads back: the Text interface gives as many mask characters.
password.queryComponent().grabFocus()
poll("the password field focused", lambda: focused(password))
typed = "hunter2secret"
type_text(typed)
poll("the typed characters counted", lambda: password.queryText().characterCount == len(typed))
read = password.queryText().getText(0, -1)
if any(c in read for c in typed) or len(read) != len(typed):
    fail("the password field reads %r over AT-SPI" % read)
for offset in (0, 5):
    for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_LINE_START):
        piece = password.queryText().getTextAtOffset(offset, boundary)[0]
        if any(c in piece for c in typed):
            fail("the password field reads %r at offset %d" % (piece, offset))
guide = poll("the guide button", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Show me how (first time? start here)"))
poll("Connect & continue", lambda: named(a, pyatspi.ROLE_PUSH_BUTTON, "Connect & continue"))
press(guide)
sheet = poll("the guide sheet", lambda: named(a, pyatspi.ROLE_DIALOG, "How to create an app-specific password"))
poll("step 1", lambda: named(sheet, pyatspi.ROLE_LABEL, "1. Press 'Open the Apple ID page' below (it opens in your browser)."))
close = poll("Close", lambda: named(sheet, pyatspi.ROLE_PUSH_BUTTON, "Close"))
press(close)
poll("the sheet closed", lambda: named(a, pyatspi.ROLE_DIALOG, "How to create an app-specific password") is None)
print("accessibility check passed")
