#!/usr/bin/env python3
"""Writes target records ("TGET" records, version 7) with struct: the place,
direction and first animation, the obstacle, sector and layer indices, the
two sprite names, the action flags and place, the outline, the FX flag byte,
the script reference, the debris and the two trailing bytes.

record(r): r names x, y, z, direction, animation, obstacle, sector, layer,
file, profile, flags, action ([x, y, sector, layer]), points ([x, y] list),
fx, script (a class name or absent), debris ({"type": t, "points": [[x, y, z]]}
or absent), noticed, visible; optionally point_count, debris_count (counts
written in place of the real ones) and cut (bytes dropped from the end).

save(...): the target's save section: its tag, the script's one integer
member when given, the animation, its mode and the action flags, then the
effect's section of the element writer.

usage: target_fixtures.py OUT.bin RECORD.json"""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def text(s):
    return struct.pack('<H', len(s)) + s.encode()


def record(r):
    out = struct.pack('<hhh', r.get('x', 0), r.get('y', 0), r.get('z', 0))
    out += struct.pack('<II', r.get('direction', 0), r.get('animation', 0))
    out += struct.pack('<HHH', r.get('obstacle', 0xFFFF), r.get('sector', 0xFFFF), r.get('layer', 0))
    out += text(r.get('file', 'Fx')) + text(r.get('profile', 'loop'))
    out += struct.pack('<I', r.get('flags', 0))
    ax, ay, asector, alayer = r.get('action', [0, 0, 0xFFFF, 0])
    out += struct.pack('<hhHH', ax, ay, asector, alayer)
    points = r.get('points', [])
    out += struct.pack('<H', r.get('point_count', len(points)))
    for x, y in points:
        out += struct.pack('<hh', x, y)
    out += struct.pack('<B', r.get('fx', 0))
    script = r.get('script')
    out += struct.pack('<B', 0) if script is None else struct.pack('<B', 1) + text(script)
    debris = r.get('debris')
    if debris is None:
        out += struct.pack('<B', 0)
    else:
        out += struct.pack('<BI', 1, debris['type'])
        out += struct.pack('<I', r.get('debris_count', len(debris['points'])))
        for x, y, z in debris['points']:
            out += struct.pack('<fff', x, y, z)
    out += struct.pack('<BB', r.get('noticed', 0), r.get('visible', 0))
    cut = r.get('cut', 0)
    return out[:len(out) - cut] if cut else out


def save(animation=600, mode=0, flags=0, member=None, patch=0xFFFF, always=1, on_background=0, **changes):
    import element_fixtures as elements
    out = elements.tag('RZElementTarget')
    if member is not None:
        out += struct.pack('<i', member)
    out += struct.pack('<III', animation, mode, flags)
    # The effect's section as the element writer lays it out, with the target's origin.
    out += elements.tag('RZElementFX') + struct.pack('<HBB', patch, always, on_background)
    return out + elements.element(18, **dict(dict(origin=0x800), **changes))


def main():
    with open(sys.argv[2]) as f:
        layout = json.load(f)
    with open(sys.argv[1], 'wb') as f:
        f.write(record(layout))


if __name__ == '__main__':
    main()
