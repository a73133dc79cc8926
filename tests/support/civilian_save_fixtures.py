#!/usr/bin/env python3
"""The civilian brain's own save section, packed with struct into the folder
argv[1]: the 16-byte MD5 tag of "RZArtificialBonhomie", u8 hostage (save
versions above 7 only), u16 panic mark, u16 civilian value, u8 start flag,
the civilian reference in brain format (u16 element index, 54321 none), u8
may-go-away. Also a whole civilian brain: the base brain's section followed
by this one.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ai_fixtures import EMPTY, brain, ref, tag, write_files  # noqa: E402

SECTION = dict(hostage=1, panic_mark=0x1234, value=0xBEEF, start=0, civilian_ref=1, may_go_away=0)


def civilian(version, **over):
    c = dict(SECTION)
    c.update(over)
    out = tag('RZArtificialBonhomie')
    if version > 7:
        out += struct.pack('<B', c['hostage'])
    out += struct.pack('<HHB', c['panic_mark'], c['value'], c['start'])
    out += ref(c['civilian_ref'])
    out += struct.pack('<B', c['may_go_away'])
    return out


def files():
    return {
        'civilian_v7.sav': civilian(7),
        'civilian_v8.sav': civilian(8),
        # A fresh civilian (index 0 in the world) inside its whole brain.
        'civilian_brain.sav': brain(**dict(EMPTY, owner=0)) +
        civilian(8, hostage=0, panic_mark=0, value=0, start=1, civilian_ref=None, may_go_away=1),
        'civilian_bad_ref.sav': civilian(8, civilian_ref=7),
    }


def main(folder):
    write_files(folder, files())


if __name__ == '__main__':
    main(sys.argv[1])
