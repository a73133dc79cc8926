#!/usr/bin/env python3
"""Writes records of animated scenery ("ANIM" records of the proto-level) with
struct: the sprite placement, the three flag bytes, the base line, two
ignored words, the sector index and a last ignored word.

usage: fx_fixtures.py OUT.bin RECORD.json
The json names file, profile, x, y, z, shadow, active, always, points (a list
of [x, y]), sector; optionally count (the point count written in place of the
real one) and cut (bytes dropped from the end)."""

import json
import struct
import sys


def record(r):
    out = b''
    for text in (r['file'], r['profile']):
        out += struct.pack('<H', len(text)) + text.encode()
    out += struct.pack('<hhH', r['x'], r['y'], r['z'])
    out += struct.pack('<BBB', r['shadow'], r['active'], r['always'])
    points = r.get('points', [])
    out += struct.pack('<H', r.get('count', len(points)))
    for x, y in points:
        out += struct.pack('<hh', x, y)
    out += struct.pack('<hhHH', -7, 9, r.get('sector', 0xFFFF), 0xBEEF)
    cut = r.get('cut', 0)
    return out[:len(out) - cut] if cut else out


def main():
    with open(sys.argv[2]) as f:
        layout = json.load(f)
    with open(sys.argv[1], 'wb') as f:
        f.write(record(layout))


if __name__ == '__main__':
    main()
