#!/usr/bin/env python3
"""Draws the home-screen icons of the browser build: a crowd of runners on a road.

usage: make_icons.py OUT_DIR   (writes icon-192.png and icon-512.png)
Shapes are signed distance fields, so each size is drawn sharp at its own resolution.
"""
import math
import struct
import sys
import zlib


def smooth(d, px):
    """Coverage of a shape at signed distance d (negative inside), one pixel of blur."""
    return max(0.0, min(1.0, 0.5 - d / px))


def capsule(x, y, ax, ay, bx, by, r):
    dx, dy, ex, ey = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (dx * ex + dy * ey) / (ex * ex + ey * ey)))
    return math.hypot(dx - ex * t, dy - ey * t) - r


def road(x, y):
    """Distance-like value of a road narrowing toward the horizon (y grows downward)."""
    if y < 0.28:
        return 1.0
    t = (y - 0.28) / 0.72
    half = 0.05 + 0.42 * t
    return abs(x - 0.5) - half


# Runners as (x, y, size): a wedge, the leader in front.
RUNNERS = [(0.5, 0.80, 1.0), (0.38, 0.70, 0.85), (0.62, 0.70, 0.85), (0.27, 0.61, 0.7), (0.5, 0.62, 0.75),
           (0.73, 0.61, 0.7), (0.39, 0.53, 0.6), (0.61, 0.53, 0.6), (0.5, 0.46, 0.5)]
SKY_TOP, SKY_BOTTOM = (58, 84, 170), (22, 30, 64)
ROAD, LINE, RUNNER, SHADOW = (196, 204, 222), (250, 250, 255), (255, 196, 61), (40, 46, 70)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def runner_distance(x, y):
    if not (0.2 < x < 0.8 and 0.3 < y < 0.9):
        return 1.0
    best = 9.0
    for cx, cy, s in RUNNERS:
        head = math.hypot(x - cx, y - (cy - 0.085 * s)) - 0.032 * s
        body = capsule(x, y, cx, cy - 0.035 * s, cx, cy + 0.03 * s, 0.03 * s)
        best = min(best, head, body)
    return best


def pixel(x, y, px):
    colour = mix(SKY_TOP, SKY_BOTTOM, y)
    colour = mix(colour, ROAD, smooth(road(x, y), px))
    dash = y > 0.3 and (int(y * 14) % 2 == 0)
    if dash:
        colour = mix(colour, LINE, smooth(abs(x - 0.5) - 0.006 - 0.01 * y, px))
    colour = mix(colour, SHADOW, 0.5 * smooth(runner_distance(x - 0.012, y - 0.012) - 0.004, px * 3))
    colour = mix(colour, RUNNER, smooth(runner_distance(x, y), px))
    return bytes(int(round(c)) for c in colour)


def png(size):
    px = 1.0 / size
    rows = []
    for j in range(size):
        y = (j + 0.5) * px
        rows.append(b"\0" + b"".join(pixel((i + 0.5) * px, y, px) for i in range(size)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    for size in (192, 512):
        with open(f"{sys.argv[1]}/icon-{size}.png", "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
