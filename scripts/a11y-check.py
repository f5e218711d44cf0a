#!/usr/bin/python3
# Checks the running program from outside as a screen reader and a keyboard user meet it: the
# names and descriptions on the accessibility bus (at-spi), the keys that move the focus and
# close the tool windows, and the contrast of the key grid on a screenshot of the Key window.
# Called by scripts/e2e.sh with DISPLAY and the session bus set, and the main bar's caption as
# its argument; prints one line per check.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from xwd import screenshot

main_caption = sys.argv[1]
failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok   - " if ok else "FAIL - ") + what + (f" ({detail})" if detail else ""))
    if not ok:
        failures += 1


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def x_window(caption):
    ids = xdotool("search", "--onlyvisible", "--name", f"^{caption}$").split()
    return ids[0] if ids else ""


def wait(condition, seconds=5.0):
    end = time.time() + seconds
    while time.time() < end:
        try:
            value = condition()
        except Exception:  # the tree changes under us while windows come and go
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Quillmoor":
            return app
    return None


def window(app, name):
    for w in app:
        if w is not None and w.name == name:
            return w
    return None


def shown(app, name):
    w = window(app, name)
    return w is not None and w.getState().contains(pyatspi.STATE_SHOWING)


def focused_in(w):
    for child in w:
        if child.getState().contains(pyatspi.STATE_FOCUSED):
            return child.name
    return None


def text_of(accessible):
    t = accessible.queryText()
    return t.getText(0, t.characterCount)


def press(window_caption, *keys):
    wid = x_window(window_caption)
    xdotool("windowactivate", "--sync", wid)
    time.sleep(0.2)
    xdotool("key", "--delay", "80", *keys)
    time.sleep(0.3)


def luminance(rgb):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def said(text):
    if text == "":
        return "empty"
    if text == " ":
        return "space"
    if len(text) == 1 and text.isupper():
        return "capital " + text
    return text


app = wait(application, 15)
check("the program is on the accessibility bus", app is not None)
if app is None:
    sys.exit(1)
key = wait(lambda: window(app, "Key"))
boxes = list(key)
names = [b.name for b in boxes]
check("the Key window holds 143 boxes, each with a name of its own",
      len(boxes) == 143 and len(set(names)) == 143, f"{len(boxes)} boxes, {len(set(names))} names")
by_name = {b.name: b for b in boxes}
for name in ("Column legend 3", "Row legend 5", "Cell, row 2, column 5", "Cell, row 11, column 11"):
    check(f'a box is named "{name}"', name in by_name)
cell = by_name.get("Cell, row 2, column 5")
if cell is not None:
    column, row = text_of(by_name["Column legend 5"]), text_of(by_name["Row legend 2"])
    expected = f"holds {said(text_of(cell))}, code {said(column)} {said(row)}"
    check("a cell's description gives what it holds and its code",
          cell.description == expected, f"{cell.description!r}, expected {expected!r}")
spaces = [b for b in boxes if b.name.startswith("Cell") and text_of(b) == " "]
check("a cell holding a space says so",
      all(b.description.startswith("holds space,") for b in spaces), f"{len(spaces)} such cells")
# A screen reader drops a description that the name holds, case ignored.
hidden = [b.name for b in boxes if b.description.lower() in b.name.lower()]
check("no box's description is a part of its name", not hidden, ", ".join(hidden[:3]))
for caption, name in (("Input", "Plaintext"), ("Output", "Ciphertext")):
    pane = window(app, caption)
    check(f'the {caption} pane is named "{name}"',
          pane is not None and pane.childCount == 1 and pane[0].name == name)

# The keyboard in the grid.
start = by_name["Cell, row 2, column 5"]
xdotool("windowactivate", "--sync", x_window("Key"))
time.sleep(0.3)
start.queryComponent().grabFocus()
wait(lambda: focused_in(key) == "Cell, row 2, column 5")
for keyname, expected in (("Right", "Cell, row 2, column 6"), ("Down", "Cell, row 3, column 6"),
                          ("Left", "Cell, row 3, column 5"), ("Up", "Cell, row 2, column 5"),
                          ("Home", "Row legend 2"), ("Up", "Row legend 1"),
                          ("Up", "Row legend 1")):
    was = focused_in(key)
    press("Key", keyname)
    now = wait(lambda: focused_in(key) == expected and expected, 2) or focused_in(key)
    verb = "keeps the focus at the edge in" if was == expected else "moves the focus to"
    check(f"{keyname} {verb} {expected}", now == expected, now or "no focus")
before = [text_of(b) for b in boxes]
by_name["Column legend 3"].queryComponent().grabFocus()
wait(lambda: focused_in(key) == "Column legend 3")
press("Key", "shift")
press("Key", "ctrl")
now = focused_in(key)
check("a lone Shift or Ctrl keeps a legend box's focus", now == "Column legend 3", now or "no focus")
check("navigation keys changed no box", [text_of(b) for b in boxes] == before)

# Esc closes the tool windows; they are reached through the menu's access keys.
for item, caption in (("r", "Random Key Fill"), ("d", "Key Diagnostic")):
    press(main_caption, "alt+e", item)
    check(f"Alt+E, {item.upper()} opens {caption}", wait(lambda: shown(app, caption)) is not None)
    press(caption, "Escape")
    gone = wait(lambda: not x_window(caption))
    check(f"Esc closes {caption}", gone is not None)


def file_menu_open():
    for part in window(app, main_caption):
        if part.getRoleName() == "menu bar":
            return part[0].name == "File" and part[0][0].getState().contains(pyatspi.STATE_SHOWING)
    return False


press("Key", "F10")
check("F10 in the Key window opens the File menu", wait(file_menu_open) is not None)
xdotool("key", "Escape", "Escape")

# Contrast on the screen: each box's character against the box's background.
time.sleep(0.3)
key_id = x_window("Key")
width, height, pixel = screenshot(key_id)
info = subprocess.run(["xwininfo", "-id", key_id], capture_output=True, text=True).stdout
origin = [int(line.split()[-1]) for line in info.splitlines() if "Absolute upper-left" in line]
worst = {"legend": 99.0, "cell": 99.0}
for b in boxes:
    text = text_of(b)
    if text.strip() == "":
        continue
    ext = b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left, top = ext.x - origin[0], ext.y - origin[1]
    inside = [(x, y) for x in range(max(left + 3, 0), min(left + ext.width - 3, width))
              for y in range(max(top + 3, 0), min(top + ext.height - 3, height))]
    colours = [pixel(x, y) for x, y in inside]
    background = max(set(colours), key=colours.count)
    best = max(contrast(c, background) for c in colours)
    kind = "cell" if b.name.startswith("Cell") else "legend"
    worst[kind] = min(worst[kind], best)
for kind, ratio in worst.items():
    check(f"every {kind}'s character stands at 4.5 : 1 or more on the screen", ratio >= 4.5,
          f"lowest {ratio:.2f} : 1")


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def notification_said(w):
    for n in descendants(w):
        if n.getRoleName() == "notification" and n.getState().contains(pyatspi.STATE_SHOWING):
            return n.name
    return None


# Alt with a letter in a key box opens the menu and types nothing.
before = [text_of(b) for b in boxes]
by_name["Cell, row 2, column 5"].queryComponent().grabFocus()
press("Key", "alt+f")
check("Alt+F in a cell opens the File menu", wait(file_menu_open) is not None)
xdotool("key", "Escape", "Escape")
check("Alt+F typed nothing into the grid", [text_of(b) for b in boxes] == before)

# Reading the ciphertext keeps the plaintext the source: after arrows and a copy there, a key
# change leaves the plaintext as typed.
plain_pane = window(app, "Input")[0]
cipher_pane = window(app, "Output")[0]
press("Input", "ctrl+a", "BackSpace")
xdotool("type", "--delay", "40", "hello worldx")
wait(lambda: text_of(plain_pane) == "hello worldx" and text_of(cipher_pane).count(" ") < 24
     and len(text_of(cipher_pane).replace(" ", "")) == 24, 5)
press("Output", "Right", "End", "Home", "shift+Right", "ctrl+c", "Down")
for b in boxes:
    if text_of(b) == "h" and b.name.startswith("Cell"):
        b.queryComponent().grabFocus()
        break
press("Key", "Q")
time.sleep(0.3)
check("reading the ciphertext, then changing the key, keeps the plaintext",
      text_of(plain_pane) == "hello worldx", repr(text_of(plain_pane)))

# A new key, and its legends typed as xdotool types: Shift let go before the key. A screen
# reader listening to the boxes' text hears only the focused box's: every box speaking of its
# change at once kept Orca busy for seconds (some 440 events for New).
text_events = []


def heard(event):
    text_events.append(event.type)


def pump_events(seconds):
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


text_kinds = ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed")
pyatspi.Registry.registerEventListener(heard, *text_kinds)
pump_events(0.5)
text_events.clear()
press("Quillmoor 1.3", "ctrl+n")
wait(lambda: all(text_of(b) == "" for b in boxes), 3)
pump_events(1.5)
pyatspi.Registry.deregisterEventListener(heard, *text_kinds)
check("New sends a screen reader the text of the focused box alone", len(text_events) <= 10,
      f"{len(text_events)} text events")
key = wait(lambda: window(app, "Key"))
boxes = list(key)
by_name = {b.name: b for b in boxes}
check("after New the focus is in the first cell",
      wait(lambda: focused_in(key) == "Cell, row 1, column 1", 3) is not None, focused_in(key))
by_name["Row legend 1"].queryComponent().grabFocus()
wait(lambda: focused_in(key) == "Row legend 1")
xdotool("type", "--delay", "60", "!$%*+=?@^~|")
time.sleep(0.5)
typed = "".join(text_of(by_name[f"Row legend {i}"]) for i in range(1, 12))
check("a row legend of shifted symbols types in one run", typed == "!$%*+=?@^~|", repr(typed))
check("the run ends in the first cell", focused_in(key) == "Cell, row 1, column 1",
      focused_in(key) or "no focus")
# A repetition: the report is an alert, spoken while the focus stays in the legend box.
by_name["Column legend 1"].queryComponent().grabFocus()
wait(lambda: focused_in(key) == "Column legend 1")
xdotool("type", "--delay", "60", "!")
errors = wait(lambda: window(app, "Error!!!!  You did it too!"), 3)
check("the error window is an alert", errors is not None and errors.getRoleName() == "alert",
      errors.getRoleName() if errors else "no window")
report = wait(lambda: notification_said(errors), 3) if errors else None
check("the report is given as a notification", report is not None and "duplicate of Y- 1" in report,
      repr(report))
check("the legend box keeps the focus", focused_in(key) == "Column legend 1",
      focused_in(key) or "no focus")

# The Diagnostic speaks its results when Go is done; the result boxes are read-only fields.
# Opened from the Key window by the main bar's access keys.
press("Key", "alt+e", "d")
diag = wait(lambda: shown(app, "Key Diagnostic") and window(app, "Key Diagnostic"), 3)
check("Alt+E, D in the Key window opens Key Diagnostic", diag is not None)
if diag is not None:
    press("Key Diagnostic", "Return")
    result = wait(lambda: notification_said(diag), 3)
    check("Go in Key Diagnostic says the results",
          result is not None and result.startswith("Missing lower-case letters: a b c"),
          repr(result))
    fields = [n for n in descendants(diag) if n.name == "Missing lower-case letters"]
    check("a result box is a read-only field the keyboard reaches",
          bool(fields) and fields[0].getState().contains(pyatspi.STATE_FOCUSABLE)
          and fields[0].getState().contains(pyatspi.STATE_READ_ONLY),
          fields[0].getState().getStates() if fields else "none")

sys.exit(1 if failures else 0)
