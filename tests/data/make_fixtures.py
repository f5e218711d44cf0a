#!/usr/bin/env python3
"""Writes the key file fixtures of tst_keyfile next to this script.

The key in valid.crk (tst_keyfile builds the same key to compare):
  cell 1 (a0)   "é"
  cell 2 (a1)   "€uro"
  cell 3 (a2)   empty
  cells 4..120  the decimal number of the cell's index (a3 = "3" ... a119 = "119")
  cell 121      126 characters: "€", 124 times "x", "é"
  column legend "A".."K"; row legend "L".."U", then "ÿ"
The filler of every record is 0xEE, not zero: a reader must not look at it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD = 128


def entries():
    cells = ["é", "€uro", ""] + [str(n) for n in range(3, 120)] + ["€" + "x" * 124 + "é"]
    columns = list("ABCDEFGHIJK")
    rows = list("LMNOPQRSTU") + ["ÿ"]
    return cells + columns + rows


def record(text):
    data = text.encode("cp1252")
    assert len(data) <= 126
    return len(data).to_bytes(2, "little") + data + b"\xee" * (126 - len(data))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    items = entries()
    assert len(items) == 143
    valid = b"".join(record(t) for t in items)
    write("valid.crk", valid)
    write("trailing.crk", valid + bytes(range(256)) + b"notes kept after the key\r\n")
    # Cut off inside the text of record 101.
    write("short.crk", valid[: 100 * RECORD + 3])
    # Record 57 claims 300 bytes; its low byte alone (44) would look like a valid length.
    bad = bytearray(valid)
    bad[56 * RECORD : 56 * RECORD + 2] = (300).to_bytes(2, "little")
    write("badlength.crk", bytes(bad))
    write("notakey.crk", b"Shopping list\r\n- bread\r\n- milk\r\n- apples\r\n" * 3)


if __name__ == "__main__":
    main()
