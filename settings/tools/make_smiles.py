#!/usr/bin/env python3
"""Draws the emoticon pictures of resources/Smiles and writes Smiles.conf.

Each picture is a 19 x 19 Windows bitmap, 24 bits per pixel, bottom-up and
uncompressed (BITMAPINFOHEADER, no colour table), the plainest form a rich
text picture group can carry. The face is a filled circle with an outline;
eyes and mouths are drawn with a few distance tests.

Usage: python3 settings/tools/make_smiles.py [resources/Smiles]
"""
import math
import os
import struct
import sys

SIZE = 19
WHITE = (255, 255, 255)
FACE = (255, 214, 41)
EDGE = (170, 110, 0)
INK = (60, 40, 0)
RED = (220, 50, 60)


def blank():
    return [[WHITE for _ in range(SIZE)] for _ in range(SIZE)]


def face(img):
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            if d <= 8.6:
                img[y][x] = EDGE if d > 7.6 else FACE


def dot(img, x, y, colour=INK, r=1.1):
    for yy in range(SIZE):
        for xx in range(SIZE):
            if math.hypot(xx - x, yy - y) <= r:
                img[yy][xx] = colour


def arc(img, cy, radius, upper, colour=INK):
    """A mouth: the lower (smile) or upper (frown) part of a circle."""
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - cy)
            if abs(d - radius) < 0.7 and abs(x - c) <= radius * 0.8:
                if (y > cy) != upper:
                    img[y][x] = colour


def line(img, x0, x1, y, colour=INK):
    for x in range(x0, x1 + 1):
        img[y][x] = colour


def smile():
    img = blank(); face(img); dot(img, 6, 6.5); dot(img, 12, 6.5); arc(img, 9, 5, False)
    return img


def sad():
    img = blank(); face(img); dot(img, 6, 6.5); dot(img, 12, 6.5); arc(img, 15.5, 4.5, True)
    return img


def wink():
    img = blank(); face(img); line(img, 5, 7, 7); dot(img, 12, 6.5); arc(img, 9, 5, False)
    return img


def grin():
    img = blank(); face(img); dot(img, 6, 6.5); dot(img, 12, 6.5)
    for y in range(11, 15):
        half = 5 - (y - 11)
        line(img, 9 - half, 9 + half, y, INK if y in (11, 14) else WHITE)
    return img


def surprise():
    img = blank(); face(img); dot(img, 6, 6.5); dot(img, 12, 6.5)
    for y in range(SIZE):
        for x in range(SIZE):
            if abs(math.hypot(x - 9, y - 12.5) - 2.2) < 0.7:
                img[y][x] = INK
    return img


def tongue():
    img = blank(); face(img); dot(img, 6, 6.5); dot(img, 12, 6.5); line(img, 5, 13, 12)
    for y in range(13, 16):
        line(img, 8, 11, y, RED)
    return img


def write_bmp(path, img):
    row = (SIZE * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(SIZE)):  # bottom-up
        line_bytes = bytearray()
        for (r, g, b) in img[y]:
            line_bytes += bytes((b, g, r))
        line_bytes += b"\0" * (row - len(line_bytes))
        pixels += line_bytes
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


# Mask, file name and picture, in table order.
SMILES = [
    (":)", "smile.bmp", smile),
    (":-)", "smile.bmp", smile),
    (":(", "sad.bmp", sad),
    (":-(", "sad.bmp", sad),
    (";)", "wink.bmp", wink),
    (";-)", "wink.bmp", wink),
    (":D", "grin.bmp", grin),
    (":-D", "grin.bmp", grin),
    (":O", "surprise.bmp", surprise),
    (":P", "tongue.bmp", tongue),
]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/Smiles"
    os.makedirs(folder, exist_ok=True)
    lines = []
    for n, (mask, name, draw) in enumerate(SMILES, 1):
        write_bmp(os.path.join(folder, name), draw())
        lines += ["[Smile%d]" % n, "File=" + name, "Mask=" + mask, ""]
    with open(os.path.join(folder, "Smiles.conf"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
