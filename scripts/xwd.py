# A window's pixels as xwd (x11-apps) writes them: a header of 25 big-endian words, the window's
# name, the colour map, then the pixels. Shared by the checks that look at the screen.
import struct
import subprocess


def screenshot(wid):
    """The window's client area: width, height and pixel(x, y) -> (r, g, b)."""
    data = subprocess.run(["xwd", "-silent", "-id", str(wid)], capture_output=True).stdout
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = header[7], header[11], header[12], header[19]
    masks = header[14:17]
    if bits_per_pixel not in (24, 32):
        raise SystemExit(f"screenshot: {bits_per_pixel} bits per pixel not handled")
    size = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    # Each colour by its mask: a window may have another visual than the screen's.
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    pixels = data[header_size + 12 * ncolors:]

    def pixel(x, y):
        at = y * bytes_per_line + size * x
        value = int.from_bytes(pixels[at:at + size], order)
        return tuple((value & m) >> s for m, s in zip(masks, shifts))

    return width, height, pixel
