#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_decoder, fuzz_roundtrip and fuzz_ciphertext, and allbytes.crk for fuzz_keyfile
(its other seeds are copies of tests/data fixtures). Byte layouts follow the targets: see how
each consumes its input."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(bytes(data))


def decoder_key(cell_len_byte=0):
    # Entry: a length byte (below 160 means one character), then that many character bytes.
    key = []
    for n in range(121):
        key += [cell_len_byte, 12 + n % 20]
    for j in range(22):  # legends: one character each; letters from byte 12 up
        key += [0, 12 + j % 20]
    return key


def all_bytes_key():
    # Every byte value stands in some text, so one run checks the whole code page both ways.
    texts = [bytes(range(0, 126)), bytes(range(126, 252)), bytes(range(252, 256))]
    texts += [b""] * (143 - len(texts))
    return b"".join(len(t).to_bytes(2, "little") + t + b"\0" * (126 - len(t)) for t in texts)


def main():
    write("fuzz_keyfile", "allbytes.crk", all_bytes_key())
    cipher = [12, 13, 0, 14, 15, 16, 17, 0, 0, 18]  # 0 is the space
    write("fuzz_decoder", "pairs", decoder_key() + cipher)
    write("fuzz_decoder", "long_cells", decoder_key(cell_len_byte=210) + cipher * 3)
    write("fuzz_decoder", "empty", [])

    seed = [1, 2, 3, 4, 5, 6, 7, 8]
    legends = list(range(65, 87))  # 22 distinct letters
    cells = [12 + n % 20 for n in range(121)]
    write("fuzz_roundtrip", "letters", seed + legends + cells + [12, 13, 14, 0, 15, 200, 16, 1])
    write("fuzz_roundtrip", "unmatched_first", seed + legends + cells + [201, 202, 12, 203, 13])
    write("fuzz_roundtrip", "empty", [])

    # fuzz_ciphertext: one byte a character, mod 16: 0 the space, 1 the line break, 2.. letters.
    os.makedirs(os.path.join(HERE, "fuzz_ciphertext"), exist_ok=True)
    write("fuzz_ciphertext", "grid_pairs", [2, 9, 0, 3, 10, 3, 9, 0, 4, 11, 2, 10, 0, 4, 9, 1])
    write("fuzz_ciphertext", "odd_circle", [2, 3, 3, 4, 4, 2, 0, 5])
    write("fuzz_ciphertext", "empty", [])


if __name__ == "__main__":
    main()
