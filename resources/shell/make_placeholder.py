#!/usr/bin/env python3
"""Draws the maintenance window's placeholder photo (95x85): a grey head-and-shoulders outline on a
pale background, shown for records without a photo. Run: python3 make_placeholder.py"""
import struct
import zlib

W, H = 95, 85
BG = (232, 238, 246)
FG = (160, 172, 190)
EDGE = (120, 132, 150)


def pixel(x, y):
    if x in (0, W - 1) or y in (0, H - 1):
        return EDGE
    # head: a circle
    hx, hy, hr = 47, 32, 15
    if (x - hx) ** 2 + (y - hy) ** 2 <= hr * hr:
        return FG
    # shoulders: the upper half of an ellipse standing on the bottom edge
    sx, sy, rx, ry = 47, 84, 34, 30
    if y <= sy and ((x - sx) / rx) ** 2 + ((y - sy) / ry) ** 2 <= 1.0:
        return FG
    return BG


rows = b"".join(b"\x00" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
with open("placeholder.png", "wb") as f:
    f.write(png)
