#!/usr/bin/env python3
"""Draws the file-copy animation shown while a broadcast is sent: a sheet
flies from an open folder to another, in eight frames. Writes
pictures/filecopy.gif; run it again after changing the drawing."""

import os
import struct

W, H = 96, 48
# Palette: background, folder, folder edge, sheet, sheet lines, sheet edge.
PALETTE = [(0xF0, 0xF0, 0xF0), (0xE8, 0xC0, 0x50), (0x90, 0x70, 0x20),
           (0xFF, 0xFF, 0xFF), (0x50, 0x70, 0xC0), (0x40, 0x40, 0x40),
           (0xF0, 0xF0, 0xF0), (0xF0, 0xF0, 0xF0)]


def rect(img, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            img[y][x] = c


def folder(img, x):
    rect(img, x, 22, x + 24, 40, 2)
    rect(img, x + 1, 23, x + 23, 39, 1)
    rect(img, x, 19, x + 10, 23, 2)
    rect(img, x + 1, 20, x + 9, 23, 1)


def sheet(img, x, y):
    rect(img, x, y, x + 12, y + 15, 5)
    rect(img, x + 1, y + 1, x + 11, y + 14, 3)
    for line in range(3, 13, 3):
        rect(img, x + 2, y + line, x + 10, y + line + 1, 4)


def frame(step, steps):
    img = [[0] * W for _ in range(H)]
    folder(img, 6)
    folder(img, W - 30)
    t = step / (steps - 1)
    x = int(12 + t * (W - 24 - 24))
    y = int(22 - 18 * 4 * t * (1 - t))
    sheet(img, x, y)
    return img


def lzw(pixels, bits=3):
    """Uncompressed LZW: a clear code before the table would grow."""
    clear, end = 1 << bits, (1 << bits) + 1
    size = bits + 1
    out, acc, n = bytearray(), 0, 0

    def put(code):
        nonlocal acc, n
        acc |= code << n
        n += size
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8

    run = (1 << size) - (1 << bits) - 2
    for i, p in enumerate(pixels):
        if i % run == 0:
            put(clear)
        put(p)
    put(end)
    if n:
        out.append(acc & 0xFF)
    blocks = bytearray([bits])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def main():
    steps = 8
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF2, 0, 0))
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for step in range(steps):
        img = frame(step, steps)
        data += b"\x21\xF9\x04\x04" + struct.pack("<H", 12) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        data += lzw([p for row in img for p in row])
    data += b"\x3B"
    target = os.path.join(os.path.dirname(__file__), "..", "pictures", "filecopy.gif")
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
