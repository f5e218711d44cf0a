#!/usr/bin/python3
# Finds the titles of a menu bar on the screen, so that the scripts click a menu where it is
# drawn, whatever the font, style and scale: prints "x y" for each title, left to right, as
# offsets from the window's client area. The titles are the runs of columns holding something
# other than the bar's background, a run ending at a gap wider than a letter's.
# Usage: scripts/menu-titles.py WINDOW   (the main bar, whose client area is its menu bar)
import sys
from collections import Counter

from xwd import screenshot

width, height, pixel = screenshot(sys.argv[1])


def most_common(y):
    return Counter(pixel(x, y) for x in range(width)).most_common(1)[0][0]


# The bar: the rows from the top whose most common colour is the background's (below it a
# scaled window may hold more).
background = most_common(0)
bar = 1
while bar < height and most_common(bar) == background:
    bar += 1
# Its own top and bottom rows may hold a line across it.
rows = range(2, bar - 2)


def differs(rgb):
    return sum(abs(a - b) for a, b in zip(rgb, background)) > 90


ink = [any(differs(pixel(x, y)) for y in rows) for x in range(width)]
gap = max(4, round(bar * 0.3))
titles = []  # [first, last] column of each title
for x, inked in enumerate(ink):
    if not inked:
        continue
    if titles and x - titles[-1][1] <= gap:
        titles[-1][1] = x
    else:
        titles.append([x, x])
for first, last in titles:
    print((first + last) // 2, bar // 2)
