#!/usr/bin/env python3
"""Independent writers of the picture files read by the graphics tests.

  graphics_fixtures.py sixteen OUT WIDTH HEIGHT COMPRESSION [VARIANT]
      a 16-bit picture stream (u16 width, u16 height, u32 compression,
      u32 data size, data); compression 0 raw, 1 zlib, 2 bz2. Variants:
      big (raw, data size one pixel larger than the picture), truncated
      (half the data missing), corrupt (compressed bytes damaged),
      overlong (the stream decodes to more pixels than the picture holds),
      short (the stream decodes to fewer pixels), tiny (the stream holds
      only the first 16 pixels whatever the size says).
  graphics_fixtures.py targa OUT BITS WIDTH HEIGHT
      an uncompressed Targa file at 8, 16, 24 or 32 bits per pixel.

Pixel (x, y) of a picture is pattern(x, y) below; the tests compute the
same values.
"""
import bz2
import struct
import sys
import zlib


def pattern(x, y):
    return (x * 0x0841 + y * 0x1003 + 0x0123) & 0xFFFF


def compress(pixels, compression):
    if compression == 1:
        return zlib.compress(pixels)
    if compression == 2:
        return bz2.compress(pixels)
    return pixels


def sixteen_stream(width, height, words, compression=0):
    """A whole picture stream of the given 16-bit pixels, row by row."""
    data = compress(b"".join(struct.pack("<H", w) for w in words), compression)
    return struct.pack("<HHII", width, height, compression, len(data)) + data


def sixteen(out, width, height, compression, variant):
    pixels = b""
    if variant != "tiny":
        pixels = b"".join(struct.pack("<H", pattern(x, y)) for y in range(height) for x in range(width))
    if variant == "overlong":
        pixels += b"\x01\x02"
    if variant == "short":
        pixels = pixels[:-2]
    if variant == "tiny":
        pixels = b"".join(struct.pack("<H", pattern(x, 0)) for x in range(16))
    data = compress(pixels, compression)
    size = len(data)
    if variant == "big":
        data += b"\x00\x00"
        size = len(data)
    if variant == "corrupt":
        middle = len(data) // 2
        data = data[:middle] + bytes(b ^ 0x5A for b in data[middle:middle + 8]) + data[middle + 8:]
    if variant == "truncated":
        data = data[: len(data) // 2]
    with open(out, "wb") as f:
        f.write(struct.pack("<HHII", width, height, compression, size))
        f.write(data)


def targa(out, bits, width, height):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 3 if bits == 8 else 2, 0, 0, 0, 0, 0, width, height, bits, 0)
    body = bytearray()
    # File rows in file order; row r of the file carries pattern row r.
    for r in range(height):
        for x in range(width):
            p = pattern(x, r)
            if bits == 8:
                body += struct.pack("<B", p & 0xFF)
            elif bits == 16:
                body += struct.pack("<H", p)
            elif bits == 24:
                body += struct.pack("<BBB", p & 0xFF, p >> 8, (p * 3) & 0xFF)
            else:
                body += struct.pack("<BBBB", p & 0xFF, p >> 8, (p * 3) & 0xFF, (p * 5) & 0xFF)
    with open(out, "wb") as f:
        f.write(header + bytes(body))


def main(argv):
    if argv[1] == "sixteen":
        sixteen(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6] if len(argv) > 6 else "")
    elif argv[1] == "targa":
        targa(argv[2], int(argv[3]), int(argv[4]), int(argv[5]))
    else:
        raise SystemExit("unknown fixture " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
