#!/usr/bin/env python3
"""Writes player-character records of the mission's "PRIS" chunk with struct:
i16 x, i16 y, u32 direction, u32 initial action, u16 sight obstacle (0xFFFF
none), u16 sector, u16 layer, u32 material, u32 fighter id, u32 reserved, then
the script binding (u8 flag, and with it a u16-counted class name).

record(r): r names x, y, direction, action, obstacle, sector, layer, material,
fighter, script (a class name, or absent for none); optionally cut (bytes
dropped from the end)."""

import struct


def record(r):
    data = struct.pack('<hhIIHHHIII', r.get('x', 0), r.get('y', 0), r.get('direction', 0), r.get('action', 0),
                       r.get('obstacle', 0xFFFF), r.get('sector', 0xFFFF), r.get('layer', 0), r.get('material', 0),
                       r.get('fighter', 0), r.get('reserved', 0))
    script = r.get('script')
    if script is None:
        data += b'\x00'
    else:
        name = script.encode('ascii')
        data += b'\x01' + struct.pack('<H', len(name)) + name
    cut = r.get('cut', 0)
    return data[:len(data) - cut] if cut else data


if __name__ == '__main__':
    import json
    import sys
    for name, r in json.load(open(sys.argv[1])).items():
        open(name, 'wb').write(record(r))
