"""Writes a small compiled script file "Mission.SCB" into the folder argv[1].

Packed here with struct, independently of the engine's reader and of the
test writer, so that neither can share a misreading of the layout.
"""
import os
import struct
import sys


def name(text):
    return struct.pack('<I', len(text)) + text


def member(kind, type_name, member_name, offset):
    return struct.pack('<BB', kind, len(type_name)) + type_name + name(member_name) + struct.pack('<I', offset)


def function(fname, first, words, local_size, last):
    return name(fname) + struct.pack('<I3III', first, *words, local_size, last)


def quad(op, *operands):
    # Operands in order: u16 symbols A, B, C at bytes 0-5, or a u32 word at bytes 4-7.
    return struct.pack('<B', op) + b''.join(operands).ljust(8, b'\0')


def u16(value):
    return struct.pack('<H', value)


def u32(value):
    return struct.pack('<I', value)


MEMBER, LOCAL, TEMP = 0x4000, 0x8000, 0xC000
LONG_TYPE = b'L' * 31


def main(folder):
    members = (member(2, b'', b'count', 0) + member(7, b'Actor', b'target', 4)
               + member(3, b'', b'speed', 8) + member(7, LONG_TYPE, b'spot', 12))
    functions = (function(b'Initialize', 0, (11, 12, 13), 8, 14)
                 + function(b'Add', 4, (0, 0, 0), 0, 0))
    quads = (
        # Initialize: count = count + 1; return count
        quad(3, u16(8), u16(0))
        + quad(19, u16(LOCAL | 0), u16(0), u32(1))
        + quad(25, u16(MEMBER | 0), u16(MEMBER | 0), u16(LOCAL | 0))
        + quad(7, u16(MEMBER | 0))
        # Add(a, b): return a + b
        + quad(3, u16(0), u16(8))
        + quad(8, u16(TEMP | 0), u16(0), u32(0))
        + quad(8, u16(TEMP | 4), u16(0), u32(4))
        + quad(25, u16(TEMP | 0), u16(TEMP | 0), u16(TEMP | 4))
        + quad(7, u16(TEMP | 0)))
    record = (name(b'GuardBase') + name(b'Guard') + struct.pack('<II', 4, 16) + members
              + struct.pack('<I', 2) + functions + struct.pack('<I', len(quads) // 9) + quads)
    data = b'KWSCRIPT' + struct.pack('<fI', 1.5, 1) + record
    with open(os.path.join(folder, 'Mission.SCB'), 'wb') as out:
        out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
