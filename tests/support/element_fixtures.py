#!/usr/bin/env python3
"""Writes the saved sections of the element base, orders and the message
bus into a folder, field by field with struct, so that the readers and
writers of the game are checked against an independent layout. The element
files hold the element's own part (tag to fade state); the sprite's section
that follows in a save is the sprite writer's own."""

import hashlib
import os
import struct
import sys


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


# The element every test builds the same way.
ELEMENT = dict(seen_once=1, creation_id=7, outline_colours=(0x1111, 0x2222, 0x3333, 0x4444, 0x5555),
               outline_colour=3, outline_width=4, active=1, map_delayed=1, delayed=0, origin=0x800,
               delayed_map=(12.5, -3.25), delayed_position=(1.5, 2.5, 3.5), out_of_map=0, displayed=1,
               flag=0x5A, see_me=2, hear_me=1, fade_tick=0x01020304, alpha=0x80 | 40, always_visible=0,
               ever_displayed=1)


def element(version, displayed_again=None, **changes):
    e = dict(ELEMENT, **changes)
    out = tag('RZElement')
    if version > 14:
        out += struct.pack('<B', e['seen_once'])
    out += struct.pack('<I', e['creation_id'])
    out += struct.pack('<5H', *e['outline_colours'])
    out += struct.pack('<IHBBBH', e['outline_colour'], e['outline_width'], e['active'], e['map_delayed'],
                       e['delayed'], e['origin'])
    out += struct.pack('<2f', *e['delayed_map'])
    out += struct.pack('<3f', *e['delayed_position'])
    out += struct.pack('<BBBHH', e['out_of_map'], e['displayed'], e['flag'], e['see_me'], e['hear_me'])
    second = e['displayed'] if displayed_again is None else displayed_again
    out += struct.pack('<IBBBB', e['fade_tick'], e['alpha'], second, e['always_visible'], e['ever_displayed'])
    return out


def order(element_id):
    out = tag('RZOrder')
    out += struct.pack('<III', 612, 8, struct.unpack('<I', struct.pack('<f', 2.5))[0])
    out += struct.pack('<BI', 1, 41)
    out += struct.pack('<2f', 100.0, 50.5)
    out += struct.pack('<I', element_id)
    return out


def main():
    folder = sys.argv[1]
    files = {
        'element_v18.bin': element(18),
        'element_v14.bin': element(14),
        'element_shown_then_hidden.bin': element(18, displayed_again=0),
        'element_outline_5.bin': element(18, outline_colour=5),
        'element_alpha_101.bin': element(18, alpha=101),
        'element_other_id.bin': element(18, creation_id=9),
        'order.bin': order(7),
        'order_none.bin': order(0xFFFFFFFF),
        'order_static.bin': tag('RZOrder::SerializeStaticStuff') + struct.pack('<I', 5000),
        'messenger.bin': tag('RZMessenger') + struct.pack('<BIB', 1, 1984, 1),
        'messenger_other_marker.bin': tag('RZMessenger') + struct.pack('<BIB', 0, 77, 0),
        'lock_on.bin': struct.pack('<B', 1),
        'lock_off.bin': struct.pack('<B', 0),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
