#!/usr/bin/env python3
"""Puts PNG screenshots side by side in one PNG, each shrunk by a whole factor
(the mean of each factor x factor square), with a thin white line between.
Reads the 8-bit RGB or RGBA, non-interlaced files the game writes.
   png-strip.py FACTOR OUT.png IN.png...   (standard library only)"""

import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: unsupported PNG"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[j] for i in range(0, stride, bpp) for j in range(i, i + 3)))
        prev = line
    return width, height, rows


def shrink(width, height, rows, k):
    if k == 1:
        return width, height, rows
    w, h = width // k, height // k
    out = []
    for y in range(h):
        line = bytearray(w * 3)
        for x in range(w):
            for ch in range(3):
                total = sum(rows[y * k + dy][(x * k + dx) * 3 + ch] for dy in range(k) for dx in range(k))
                line[x * 3 + ch] = total // (k * k)
        out.append(bytes(line))
    return w, h, out


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    factor, out, inputs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    images = [shrink(*read_png(p), factor) for p in inputs]
    gap = 4
    height = max(h for _, h, _ in images)
    width = sum(w for w, _, _ in images) + gap * (len(images) - 1)
    rows = []
    for y in range(height):
        parts = []
        for i, (w, h, r) in enumerate(images):
            if i:
                parts.append(b"\xff" * (gap * 3))
            parts.append(r[y] if y < h else b"\xff" * (w * 3))
        rows.append(b"".join(parts))
    write_png(out, width, height, rows)


if __name__ == "__main__":
    main()
