#!/usr/bin/env python3
"""Draws Marrowscope's program icon: a hex page under a magnifying lens, one row of bytes
selected, on a rounded tile. Writes a 1024 x 1024 RGBA PNG (standard library only).

    tools/make_icon/make_icon.py src/res/icon128.png
"""
import math
import struct
import sys
import zlib

SIZE = 1024

# Colours (r, g, b).
TILE_TOP = (22, 38, 61)
TILE_BOTTOM = (31, 92, 110)
PAGE = (236, 241, 246)
CELL = (150, 166, 186)
CELL_SELECTED = (51, 153, 255)   # the hex editor's selection colour
LENS_GLASS = (255, 255, 255)
RING = (242, 230, 207)           # bone
RING_SHADOW = (10, 20, 32)
HANDLE = (196, 120, 72)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def coverage(distance):
    """Anti-aliased coverage from a signed distance (negative inside), one pixel of ramp."""
    return clamp01(0.5 - distance)


def sd_round_rect(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return math.hypot(ox, oy) + min(max(qx, qy), 0.0) - r


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_segment(x, y, ax, ay, bx, by, r):
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    h = clamp01((px * dx + py * dy) / (dx * dx + dy * dy))
    return math.hypot(px - dx * h, py - dy * h) - r


def mix(dst, src, a):
    return (dst[0] + (src[0] - dst[0]) * a,
            dst[1] + (src[1] - dst[1]) * a,
            dst[2] + (src[2] - dst[2]) * a)


# The page of hex cells: rows of rounded bars; row SELECTED_ROW is highlighted.
PAGE_BOX = (120, 150, 700, 874)          # left, top, right, bottom
ROWS, COLS = 9, 6
SELECTED_ROW = 4

# The lens.
LENS_C = (610.0, 520.0)
LENS_R = 250.0
RING_W = 46.0
HANDLE_A = (LENS_C[0] + (LENS_R + 10) * 0.7071, LENS_C[1] + (LENS_R + 10) * 0.7071)
HANDLE_B = (905.0, 905.0)
ZOOM = 1.6


def page_cells(x, y, scale_about=None):
    """Colour and coverage of the page's cell pattern at (x, y); the lens passes magnified points."""
    left, top, right, bottom = PAGE_BOX
    pad = 54
    cw = (right - left - 2 * pad) / COLS
    rh = (bottom - top - 2 * pad) / ROWS
    col = int((x - left - pad) // cw)
    row = int((y - top - pad) // rh)
    if not (0 <= col < COLS and 0 <= row < ROWS):
        return None, 0.0
    cx = left + pad + (col + 0.5) * cw
    cy = top + pad + (row + 0.5) * rh
    d = sd_round_rect(x, y, cx, cy, cw * 0.36, rh * 0.28, rh * 0.14)
    colour = CELL_SELECTED if row == SELECTED_ROW else CELL
    return colour, d


def pixel(x, y):
    # Tile with a vertical gradient and a soft drop of transparency outside.
    d_tile = sd_round_rect(x, y, 512, 512, 480, 480, 190)
    a_tile = coverage(d_tile)
    if a_tile <= 0.0:
        return (0, 0, 0, 0)
    t = y / SIZE
    c = mix(TILE_TOP, TILE_BOTTOM, t)

    # Page.
    left, top, right, bottom = PAGE_BOX
    d_page = sd_round_rect(x, y, (left + right) / 2, (top + bottom) / 2,
                           (right - left) / 2, (bottom - top) / 2, 36)
    c = mix(c, PAGE, coverage(d_page))
    colour, d_cell = page_cells(x, y)
    if colour is not None:
        c = mix(c, colour, coverage(d_cell))

    # Handle (under the ring), with a shadow offset down-right.
    d_sh = sd_segment(x - 14, y - 14, *HANDLE_A, *HANDLE_B, 44)
    c = mix(c, RING_SHADOW, 0.35 * coverage(d_sh / 6))
    d_handle = sd_segment(x, y, *HANDLE_A, *HANDLE_B, 44)
    c = mix(c, HANDLE, coverage(d_handle))
    # A lighter stripe along the handle.
    d_stripe = sd_segment(x + 10, y - 10, HANDLE_A[0] + 40, HANDLE_A[1] + 40, HANDLE_B[0] - 20, HANDLE_B[1] - 20, 9)
    c = mix(c, (226, 160, 112), coverage(d_stripe))

    # Lens: the page seen magnified about the lens centre, slightly brightened.
    d_lens = sd_circle(x, y, *LENS_C, LENS_R)
    a_lens = coverage(d_lens)
    if a_lens > 0.0:
        mx = LENS_C[0] + (x - LENS_C[0]) / ZOOM
        my = LENS_C[1] + (y - LENS_C[1]) / ZOOM
        inside = mix(TILE_TOP, TILE_BOTTOM, my / SIZE)
        dp = sd_round_rect(mx, my, (left + right) / 2, (top + bottom) / 2,
                           (right - left) / 2, (bottom - top) / 2, 36)
        inside = mix(inside, PAGE, coverage(dp * ZOOM))
        colour, dc = page_cells(mx, my)
        if colour is not None:
            inside = mix(inside, colour, coverage(dc * ZOOM))
        inside = mix(inside, LENS_GLASS, 0.12)
        # Glint in the upper left of the glass.
        d_glint = sd_segment(x, y, LENS_C[0] - 150, LENS_C[1] - 60, LENS_C[0] - 60, LENS_C[1] - 150, 16)
        inside = mix(inside, LENS_GLASS, 0.55 * coverage(d_glint))
        c = mix(c, inside, a_lens)

    # Ring with a thin shadow on its outer edge.
    d_ring = abs(math.hypot(x - LENS_C[0], y - LENS_C[1]) - LENS_R) - RING_W / 2
    d_ring_sh = abs(math.hypot(x - LENS_C[0] - 10, y - LENS_C[1] - 10) - LENS_R) - RING_W / 2
    c = mix(c, RING_SHADOW, 0.35 * coverage(d_ring_sh / 4))
    c = mix(c, RING, coverage(d_ring))

    return (round(c[0]), round(c[1]), round(c[2]), round(255 * a_tile))


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        raw.extend(row)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.png")
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row.extend(pixel(x + 0.5, y + 0.5))
        rows.append(row)
    write_png(sys.argv[1], SIZE, SIZE, rows)


if __name__ == "__main__":
    main()
