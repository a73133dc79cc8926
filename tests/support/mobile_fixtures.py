#!/usr/bin/env python3
"""Writes moving-scenery fixtures with struct: "CART" records (an embedded
"ANIM" chunk of effect records, an embedded "SGHT" chunk of sight obstacles,
the area's polygon and the record's fields) and waypoint byte programs.

record(r): r names parts (effect records for fx_fixtures), obstacles (boxes
[x0, y0, x1, y1]), outline ([x, y] vertices), halted, halted_at, oriented,
oriented_at, path, start, area; optionally part_count, obstacle_count
(counts written in place of the real ones) and cut (bytes dropped from the end).

program(p): p names directions ([flag, branch]), branches (lists of
[percentage, list]) and lists (lists of commands: [opcode, args...] or
["raw", bytes...]); the head, the branches and the lists follow each other
and every offset is counted from the program's start. Optional overrides:
direction_count, offsets ({"d0": n, "b0.1": n}: an entry's offset), list_counts
({"0": n}), cut (bytes dropped from the end)."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def chunk(tag, version, payload):
    return tag.encode('ascii') + struct.pack('<II', len(payload) + 4, version) + payload


def wall(x0, y0, x1, y1):
    from level_fixtures import obstacle
    points = [(x0, y0, 0.0, 20.0), (x1, y0, 0.0, 20.0), (x1, y1, 0.0, 20.0), (x0, y1, 0.0, 20.0)]
    return obstacle(points, (x0, y0, 20.0), (x1, y1, 0.0))


def record(r):
    # The record writers of the effects and the level, loaded only for records.
    import fx_fixtures
    from level_fixtures import polygon
    parts = r.get('parts', [])
    anim = struct.pack('<H', r.get('part_count', len(parts))) + b''.join(fx_fixtures.record(p) for p in parts)
    obstacles = r.get('obstacles', [])
    sght = struct.pack('<H', r.get('obstacle_count', len(obstacles))) + b''.join(wall(*o) for o in obstacles)
    out = chunk('ANIM', 2, anim) + chunk('SGHT', 2, sght)
    out += polygon(r.get('outline', []))
    out += struct.pack('<hh', 1234, -4321)
    out += struct.pack('<B', r.get('halted', 0))
    if r.get('halted', 0):
        out += struct.pack('<hh', *r['halted_at'])
    out += struct.pack('<B', r.get('oriented', 0))
    if r.get('oriented', 0):
        out += struct.pack('<hh', *r['oriented_at'])
    out += struct.pack('<HII', r.get('path', 0), r.get('start', 0), 0xDEADBEEF)
    out += struct.pack('<H', r.get('area', 0xFFFF))
    cut = r.get('cut', 0)
    return out[:len(out) - cut] if cut else out


def command(c):
    if c[0] == 'raw':
        return bytes(c[1:])
    op = c[0]
    if op in (128, 131, 133, 134):
        return struct.pack('<BH', op, c[1])
    if op == 129:
        return struct.pack('<Bf', op, c[1])
    if op == 130:
        return struct.pack('<BfH', op, c[1], c[2])
    return struct.pack('<B', op)


def program(p):
    directions = p.get('directions', [])
    branches = p.get('branches', [])
    lists = [b''.join(command(c) for c in cmds) for cmds in p.get('lists', [])]
    offsets = p.get('offsets', {})
    counts = p.get('list_counts', {})
    head_size = 2 + 3 * len(directions)
    branch_at = []
    at = head_size
    for b in branches:
        branch_at.append(at)
        at += 2 + 3 * len(b)
    list_at = []
    for body in lists:
        list_at.append(at)
        at += 2 + len(body)
    out = struct.pack('<H', p.get('direction_count', len(directions)))
    for i, (flag, branch) in enumerate(directions):
        out += struct.pack('<BH', flag, offsets.get('d%d' % i, branch_at[branch] if branch < len(branch_at) else 0))
    for bi, b in enumerate(branches):
        out += struct.pack('<H', len(b))
        for ei, (percentage, lst) in enumerate(b):
            out += struct.pack('<BH', percentage, offsets.get('b%d.%d' % (bi, ei), list_at[lst]))
    for li, body in enumerate(lists):
        out += struct.pack('<H', counts.get(str(li), len(body))) + body
    cut = p.get('cut', 0)
    return out[:len(out) - cut] if cut else out
