#!/usr/bin/env python3
"""Writes "BONU" object records (30 bytes each, little-endian) field by field
with struct, so that the object's mission reader is checked against an
independent layout. Usage: weapon_fixtures.py FOLDER writes the named records
of RECORDS into FOLDER; the fuzz target takes the same files as seeds."""

import os
import struct
import sys

NONE16 = 0xFFFF


def pack_id(text):
    return struct.unpack('<I', text.encode('ascii').ljust(4, b'\0')[:4])[0]


def bonus(profile='GUN1', value=0, x=40, y=60, heading=0, animation=12, obstacle=NONE16, sector=NONE16,
          layer=0, reserved=0, seize_mark=0, seize_flag=0):
    return struct.pack('<IHhhIIHHHIBB', pack_id(profile), value, x, y, heading, animation, obstacle, sector,
                       layer, reserved, seize_mark, seize_flag)


RECORDS = {
    'bonus_gun.bin': bonus(profile='GUN1', value=9, x=-12, y=300, heading=0x23, animation=530, layer=2,
                           reserved=0xDEADBEEF, seize_mark=1, seize_flag=1),
    'bonus_key.bin': bonus(profile='KEY1', value=7, x=40, y=60, heading=5, animation=12),
    'bonus_cut.bin': bonus()[:29],
    'bonus_obstacle.bin': bonus(obstacle=5),
    'bonus_sector.bin': bonus(sector=7),
    'bonus_profile.bin': bonus(profile='NONE'),
}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in RECORDS.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
