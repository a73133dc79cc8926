#!/usr/bin/env python3
"""Writes the fixtures of the passage and zone tests into a folder: door,
lift and building records of the "BUIL"/"LIFT" chunks, grey-zone records
with the pixels a tint must give, script, light and jump zone records, and
the saved sections the objects must write. The motion chunk comes from the
level fixture writer, so both tests read the same walkable areas."""

import hashlib
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_fixtures import motion_chunk, polygon  # noqa: E402


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


def strap(x, y, area, layer):
    return struct.pack('<hhHH', x, y, area, layer)


def door(dtype, rights=(0, 0, 0, 0), alternate=(0, 0, 0), checks=1, sector=(), second=(120, 40, 0, 0),
         point=(150, 50), first=(250, 50, 2, 0)):
    players, reserved, soldiers, civilians = rights
    a_players, a_soldiers, a_civilians = alternate
    out = struct.pack('<10B', dtype, checks, players, reserved, soldiers, civilians, a_players, 0xEE, a_soldiers,
                      a_civilians)
    out += polygon(list(sector))
    out += strap(*second) + struct.pack('<hh', *point) + strap(*first)
    return out


SQUARE = [(10, 10), (30, 10), (30, 30), (10, 30)]

# The tint of the grey zones, as the draw manager's depth chooses it.
def tint565(t, s):
    r, g, b = t >> 11, (t & 0x7C0) >> 5, t & 31
    lum = ((s >> 11) + (s & 31) + ((s & 0x7C0) >> 6)) // 3
    return ((((lum * r) >> 5) << 11) | ((lum * g) & 0x7C0) | (((lum * b) >> 5) & 31)) & 0xFFFF


def tint555(t, s):
    r, g, b = (t & 0x7C00) >> 10, (t & 0x3C0) >> 5, t & 31
    lum = (((s & 0x7C00) >> 10) + (s & 31) + ((s & 0x3C0) >> 5)) // 3
    return ((((lum * r) << 5) & 0x7C00) | ((lum * g) & 0x3C0) | (((lum * b) >> 5) & 31)) & 0xFFFF


def source_pixel(x, y):
    return (x * 0x0841 + y * 0x1003 + 0x0123) & 0xFFFF


TARGET_START = 0x1111
ZONE = (5, 4, 13, 6)  # x, y, width, height


def zone_shape(seed):
    rng = random.Random(seed)
    pitch = (ZONE[2] + 7) // 8
    return bytes(rng.randrange(256) for _ in range(pitch * ZONE[3]))


def grey_record(shape, link=0xFFFFFFFF, areas=(), size=None):
    x, y, w, h = ZONE
    out = struct.pack('<HHHHI', x, y, w, h, len(shape) if size is None else size) + shape
    out += struct.pack('<I', link)
    if link == 0xFFFFFFFF:
        out += struct.pack('<H', len(areas)) + b''.join(struct.pack('<HH', a, 0xBEEF) for a in areas)
    return out


def grey_expected(shape, depth, view, target_size, tint, screen=(64, 48), greying=True):
    """The target surface after ApplyGreyZone(view): only the pixels inside
    the view, the target surface and the zone with their shape bit set change."""
    tw, th = target_size
    out = [[TARGET_START] * tw for _ in range(th)]
    x0, y0, w, h = ZONE
    pitch = (w + 7) // 8
    for my in range(y0, y0 + h):
        for mx in range(x0, x0 + w):
            vx, vy = mx - view[0], my - view[1]
            if not (0 <= vx < screen[0] and 0 <= vy < screen[1] and vx < tw and vy < th):
                continue
            col, row = mx - x0, my - y0
            if not shape[row * pitch + col // 8] & (0x80 >> (col % 8)):
                continue
            s = source_pixel(mx, my)
            out[vy][vx] = (tint565 if depth == 16 else tint555)(tint, s) if greying else s
    return out


def script_zone(vertices, name=None, value=9, layer=0):
    out = polygon(vertices) + struct.pack('<HHB', value, layer, 0 if name is None else 1)
    if name is not None:
        out += struct.pack('<H', len(name)) + name.encode('ascii')
    return out


def main(folder):
    files = {'motion.bin': motion_chunk()}
    # A free door: players and civilians barred, soldiers barred in the alternate rights.
    files['door_free.bin'] = door(0, rights=(1, 0, 0, 1), alternate=(0, 1, 0), sector=SQUARE)
    for dtype in range(11):
        files['door_type_%d.bin' % dtype] = door(dtype)
    files['door_area_bad.bin'] = door(0, second=(120, 40, 1, 0))
    # A lift of kind 3 (the lift area 2 of the motion chunk) with stairs up and down.
    files['lift.bin'] = struct.pack('<BH', 3, 3) + door(4, second=(240, 80, 0, 0), point=(250, 60),
                                                        first=(250, 40, 2, 0)) \
        + door(6, second=(240, 20, 0, 0), point=(250, 30), first=(250, 50, 2, 0)) \
        + door(5, second=(240, 80, 0, 0)) + struct.pack('<H', 7)
    files['lift_kind0.bin'] = struct.pack('<BHH', 0, 0, 0)
    files['building.bin'] = struct.pack('<H', 1) + door(1, second=(120, 40, 0, 0), first=(-5, -5, 0xFFFF, 0))
    files['door_saved.bin'] = tag('RZDoor') + struct.pack('<IB', 0x6, 1)
    files['lift_saved.bin'] = tag('RZSectorLift') + struct.pack('<IIBBI', 1, 2, 1, 0, 77)
    files['door_sector_saved.bin'] = tag('RZSectorDoor') + struct.pack('<B', 0)
    # A patch with two occupants (actors 1 and 0), its user actor 2 and the test
    # scenery element's own u32: trigger, locked, shown as door, greyed, the
    # occupants, trigger again, current and target configuration.
    files['patch_saved.bin'] = tag('RZPatch') + struct.pack('<BBBBIIIBIIII', 1, 1, 0, 1, 2, 1, 0, 1, 1, 1,
                                                            0x5EED, 2)

    shape = zone_shape(20)
    files['grey_room.bin'] = grey_record(shape, areas=(0, 0xFFFF))
    files['grey_patch.bin'] = grey_record(shape, link=5)
    files['grey_short.bin'] = grey_record(shape[:-1])
    files['grey_long.bin'] = grey_record(shape, size=0x7FFFFFF0)
    files['grey_area_bad.bin'] = grey_record(shape, areas=(1,))
    files['grey_saved_13.bin'] = tag('RZGreyZone::Serialize') + struct.pack('<IBBB', 3, 1, 0, 1)
    files['grey_saved_14.bin'] = tag('RZGreyZone::Serialize') + struct.pack('<IBBBB', 3, 1, 0, 1, 1)
    cases = [
        # depth, view corner, target size, tint, tint or restore
        (16, (8, 2), (64, 48), 0xF81F, True),
        (15, (0, 0), (12, 7), 0x7C1F, True),
        (16, (3, 1), (64, 48), 0xF81F, False),
        (15, (-70, 0), (64, 48), 0x03FF, True),
        (15, (-40, -30), (64, 48), 0x03FF, True),
    ]
    with open(os.path.join(folder, 'grey_cases.txt'), 'w') as out:
        for depth, view, size, tint, greying in cases:
            pixels = grey_expected(shape, depth, view, size, tint, greying=greying)
            out.write('%d %d %d %d %d %d %d\n' % (depth, view[0], view[1], size[0], size[1], tint, int(greying)))
            out.write(' '.join('%d' % p for row in pixels for p in row) + '\n')

    box = [(0, 0), (100, 0), (100, 200), (0, 200)]
    files['script_zone.bin'] = script_zone(box, 'ZoneScript')
    files['script_zone_plain.bin'] = script_zone(box)
    files['script_zone_missing.bin'] = script_zone(box, 'NoSuchScript')
    files['script_zone_two.bin'] = script_zone([(0, 0), (10, 10)])
    files['script_zone_point.bin'] = script_zone([(100, 200), (150, 200), (150, 250)])

    # A light at (100, 150) 50 high: its map position is (100, 100), every vertex 100 away.
    diamond = [(100, 0), (200, 100), (100, 200), (0, 100)]
    files['light.bin'] = polygon(diamond) + struct.pack('<fffhH', 100.0, 150.0, 50.0, 10, 2) \
        + struct.pack('<HHHH', 0, 1, 2, 1)
    files['light_two_layers.bin'] = polygon(diamond) + struct.pack('<fffhH', 100.0, 150.0, 50.0, -20, 2) \
        + struct.pack('<HHHH', 0, 1, 3, 1)
    files['light_bad_area.bin'] = polygon(diamond) + struct.pack('<fffhH', 100.0, 150.0, 50.0, 10, 1) \
        + struct.pack('<HH', 1, 0)
    files['jump_zones.bin'] = polygon([(0, 0), (50, 0), (50, 50)]) + struct.pack('<HHB', 0, 0, 1) \
        + polygon([(100, 0), (150, 0), (150, 50)]) + struct.pack('<HHB', 2, 0, 0)
    files['jump_lines.bin'] = struct.pack('<hhhhhhH', 0, 10, 30, 20, 10, 30, 0) \
        + struct.pack('<hhhhhhH', 100, 10, -20, 120, 10, -20, 1) + struct.pack('<hhhhhhH', 0, 0, 0, 1, 1, 0, 2)

    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
