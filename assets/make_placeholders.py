#!/usr/bin/env python3
"""Writes the placeholder pictures of the asset folder: plain coloured 32-px cells."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# The field's sheet: two grass shades, then a stone wall, then a path, one row of 32-px cells.
FIELD = [(58, 112, 52, 255), (66, 124, 58, 255), (104, 100, 96, 255), (150, 126, 88, 255)]


def field(x, y):
    r, g, b, a = FIELD[x // 32]
    if x % 32 == 0 or y % 32 == 0:  # a darker seam shows the cell edges
        r, g, b = r * 3 // 4, g * 3 // 4, b * 3 // 4
    return (r, g, b, a)


if __name__ == "__main__":
    png(os.path.join(HERE, "tiles", "field.png"), 32 * len(FIELD), 32, field)
