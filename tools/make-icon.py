#!/usr/bin/env python3
"""Draws the application icon and writes it as a Windows .ico file.

The icon is a speech bubble in teal with a white upward arrow (an update for a
speech device). Sizes 16, 24, 32 and 48 are 32-bit images; 256 is a PNG image.
Usage: make-icon.py OUTPUT.ico [PREVIEW.png]
"""
import math
import struct
import sys
import zlib

TEAL = (0x13, 0x7C, 0x8B)
DARK = (0x0B, 0x4F, 0x5A)
WHITE = (0xFF, 0xFF, 0xFF)


def inside_bubble(x, y):
    # rounded rectangle 0.06..0.94 x 0.08..0.76, corner radius 0.16, plus a tail
    l, t, r, b, rad = 0.06, 0.08, 0.94, 0.76, 0.16
    cx = min(max(x, l + rad), r - rad)
    cy = min(max(y, t + rad), b - rad)
    if l <= x <= r and t <= y <= b and (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad:
        return True
    # tail: triangle (0.22,0.70) (0.46,0.70) (0.20,0.94)
    ax, ay, bx, by, qx, qy = 0.22, 0.70, 0.46, 0.70, 0.20, 0.94
    d = (by - qy) * (ax - qx) + (qx - bx) * (ay - qy)
    u = ((by - qy) * (x - qx) + (qx - bx) * (y - qy)) / d
    v = ((qy - ay) * (x - qx) + (ax - qx) * (y - qy)) / d
    return u >= 0 and v >= 0 and u + v <= 1


def inside_arrow(x, y):
    # shaft and head of an upward arrow in the bubble's middle
    if 0.43 <= x <= 0.57 and 0.36 <= y <= 0.64:
        return True
    return 0.20 <= y <= 0.40 and abs(x - 0.5) <= (y - 0.20) * 1.0


def pixel(size, px, py):
    """Colour of one pixel, supersampled 4x4."""
    acc = [0.0, 0.0, 0.0, 0.0]
    n = 4
    for sy in range(n):
        for sx in range(n):
            x = (px + (sx + 0.5) / n) / size
            y = (py + (sy + 0.5) / n) / size
            if inside_bubble(x, y):
                if inside_arrow(x, y):
                    c = WHITE
                else:
                    shade = 1.0 - 0.35 * y
                    c = tuple(int(d + (t - d) * shade) for t, d in zip(TEAL, DARK))
                acc[0] += c[0]
                acc[1] += c[1]
                acc[2] += c[2]
                acc[3] += 255
    k = n * n
    a = acc[3] / k
    if a == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / (acc[3] / 255)), round(acc[1] / (acc[3] / 255)),
            round(acc[2] / (acc[3] / 255)), round(a))


def render(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def dib(size, img):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''.join(bytes(v for (r, g, b, a) in img[y] for v in (b, g, r, a))
                    for y in reversed(range(size)))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(mask_stride)
        for x in range(size):
            if img[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + rows + bytes(mask)


def png(size, img):
    raw = b''.join(b'\0' + bytes(v for p in img[y] for v in p) for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = []
    for s in sizes:
        img = render(s)
        images.append(png(s, img) if s == 256 else dib(s, img))
        if s == 256 and len(sys.argv) > 2:
            with open(sys.argv[2], 'wb') as f:
                f.write(png(s, img))
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main()
