#!/usr/bin/env python3
"""Independent writer of the font description files read by the ui tests.

  font_fixtures.py native OUT JSON
      a bitmap font file. JSON keys (all optional): tag ("KWFONT"),
      version (512; the spacing header is written only for 512), name,
      styles, height (8), reserved, baseline, extra, count (default: the
      number of records), chars (list of [code, x, width, before, after],
      written in the order given), width (glyph picture width, 16),
      compression (0), cut (bytes dropped from the end).
      Glyph pixel (x, y) is graphics_fixtures.pattern(x, y); alpha pixel
      (x, y) is glyph_alpha(x, y) below.
  font_fixtures.py truetype OUT JSON
      a TrueType description: tag ("KWTTFT"), version (256), name, styles,
      height, file (the font file name), color, cut.
Several KIND OUT JSON triples may follow one another in one call.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import graphics_fixtures  # noqa: E402


def glyph_alpha(x, y):
    """Blue field of the alpha picture: zero on every fourth diagonal."""
    return 0 if (x + y) % 4 == 0 else (x * 5 + y * 3) % 32


def common(layout, tag, version):
    name = layout.get("name", "Test").encode("latin-1")
    return (layout.get("tag", tag).encode("latin-1")[:6].ljust(6, b"\0") +
            struct.pack("<I", layout.get("version", version)) +
            struct.pack("<36sII", name, layout.get("styles", 0), layout.get("height", 8)))


def native(layout):
    chars = layout.get("chars", [])
    height = layout.get("height", 8)
    width = layout.get("width", 16)
    out = common(layout, "KWFONT", 512)
    out += struct.pack("<III", layout.get("reserved", 0), layout.get("baseline", 0), layout.get("count", len(chars)))
    if layout.get("version", 512) == 512:
        out += struct.pack("<i", layout.get("extra", 0))
    for code, x, w, before, after in chars:
        out += struct.pack("<HIIii", code, x, w, before, after)
    compression = layout.get("compression", 0)
    glyphs = [graphics_fixtures.pattern(x, y) for y in range(height) for x in range(width)]
    alpha = [glyph_alpha(x, y) for y in range(height) for x in range(width)]
    out += graphics_fixtures.sixteen_stream(width, height, glyphs, compression)
    out += graphics_fixtures.sixteen_stream(width, height, alpha, compression)
    return out


def truetype(layout):
    out = common(layout, "KWTTFT", 256)
    out += struct.pack("<32sI", layout.get("file", "").encode("latin-1"), layout.get("color", 0))
    return out


def main(argv):
    for i in range(1, len(argv) - 2, 3):
        layout = json.loads(argv[i + 2])
        data = native(layout) if argv[i] == "native" else truetype(layout)
        cut = layout.get("cut", 0)
        if cut:
            data = data[:-cut]
        with open(argv[i + 1], "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv)
