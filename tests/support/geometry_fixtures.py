"""Writes geometry persistence fixtures into the folder given as argv[1].

Independent of the engine's writer: every field is packed here with struct,
little-endian, nothing between the fields.
"""
import os
import struct
import sys


def floats(*values):
    return struct.pack('<%df' % len(values), *values)


def main(folder):
    files = {
        'point.bin': floats(1.5, -2.25),
        # left, top, right, bottom, then the flag byte.
        'box.bin': floats(-1.0, 2.5, 30.0, 40.75) + b'\x01',
        'box_empty.bin': floats(3.0, 4.0, 5.0, 6.0) + b'\x00',
        'box_short.bin': floats(-1.0, 2.5, 30.0),
        'vector3d.bin': floats(1.0, -2.0, 3.5),
        # min x, max x, min y, max y, min z, max z.
        'box3d.bin': floats(-1.0, 1.0, -2.0, 2.0, -3.0, 3.0),
        'box3d_short.bin': floats(-1.0, 1.0, -2.0),
        # P1, P2, N, P0, U, V, then a, b, c, d.
        'plane.bin': floats(10, 0, 15, 0, 10, 5, -0.7, 0, 0.7, 0, 0, 5, 10, 0, 10, 0, 10, 0)
        + floats(0.99999994, 0.0, 5.0, -3.5),
        'plane_short.bin': floats(10, 0, 15, 0, 10, 5, -0.7, 0, 0.7, 0, 0, 5, 10, 0, 10, 0, 10, 0) + floats(1.0),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
