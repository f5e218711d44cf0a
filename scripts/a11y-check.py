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
    expected = f"{text_of(cell)}, code {column} {row}"
    check("a cell's description gives what it holds and its code",
          cell.description == expected, f"{cell.description!r}, expected {expected!r}")
spaces = [b for b in boxes if b.name.startswith("Cell") and text_of(b) == " "]
check("a cell holding a space says so", all(b.description.startswith("space,") for b in spaces),
      f"{len(spaces)} such cells")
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

sys.exit(1 if failures else 0)
