#!/usr/bin/env python3
"""Writes the human's save section and the character state records into a
folder, field by field with struct, so that the game's reader and writer are
checked against an independent layout. The human section is split around the
actor's section it embeds: human_head.bin is what comes before it (the class
tag), the human_*.bin tails what follows it."""

import hashlib
import os
import struct
import sys

NONE = 0xFFFFFFFF
NO_INDEX = 54321


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


def wide(text):
    return struct.pack('<H', len(text)) + b''.join(struct.pack('<H', ord(c)) for c in text)


def state_human(kind=1, index=0, name='Ann', placed=1, unconscious=1, life=55, counter=60, skills=(1, 2, 3, 4, 5)):
    out = struct.pack('<ii', kind, index) + wide(name)
    out += struct.pack('<BBiI', placed, unconscious, life, counter)
    out += struct.pack('<5i', *skills)
    return out


def state_fighter(crimes=(1, 2, 3, 4), experience=(10, 20, 30, 40, 50), jail=2, **changes):
    return state_human(**changes) + struct.pack('<4I', *crimes) + struct.pack('<5i', *experience) + \
        struct.pack('<I', jail)


def detectable(kind, seen, weapon, counter, index, name='RZDetectable'):
    return tag(name) + struct.pack('<IBBHH', kind, seen, weapon, counter, index)


# The fixture's lists: an enemy at element index 0, two objects (index 1 and none).
LISTS = [[detectable(0, 1, 1, 700, 0)], [], [detectable(2, 0, 0, 1000, 1), detectable(2, 1, 0, 1000, NO_INDEX)], [],
         []]


def noise(x=100.5, y=200.25, layer=3, kind=2, radius=150, height=12.5, junk=0):
    # The bytes without meaning, the padding and the two pointer places.
    return struct.pack('<IffHHIIHHfI', junk, x, y, layer, junk & 0xFFFF, junk, kind, radius, junk & 0xFFFF, height,
                       junk)


def tail(carrier=8, held=9, shots=(), lists=None, counts=None, inventory=(9, 10), inventory_count=None,
         shot_count=None, state=None, noise_bytes=None, flash=3):
    lists = LISTS if lists is None else lists
    out = struct.pack('<4B', 1, 0, 1, 0)
    out += struct.pack('<II', carrier, held)
    out += struct.pack('<ff?ffffffffI???', 12.5, -3.25, True, 1.0, 0.0, 0.0, -1.0, 25.0, 0.5, -5.0, 10.0, 77, True,
                       False, True)
    out += struct.pack('<B', 1)
    out += noise() if noise_bytes is None else noise_bytes
    out += state_fighter() if state is None else state
    out += struct.pack('<I', len(shots) if shot_count is None else shot_count)
    out += b''.join(struct.pack('<I', s) for s in shots)
    for k, entries in enumerate(lists):
        count = len(entries) if counts is None or counts[k] is None else counts[k]
        out += struct.pack('<I', count) + b''.join(entries)
    out += struct.pack('<If', 1, 350.0)
    out += struct.pack('<I', len(inventory) if inventory_count is None else inventory_count)
    out += b''.join(struct.pack('<I', i) for i in inventory)
    out += struct.pack('<H', flash)
    return out


def main():
    folder = sys.argv[1]
    bad_index = [list(l) for l in LISTS]
    bad_index[0] = [detectable(0, 1, 1, 700, 3)]
    bad_tag = [list(l) for l in LISTS]
    bad_tag[2] = [detectable(2, 0, 0, 1000, 1, name='RZDetectables')]
    files = {
        'human_head.bin': tag('RZElementActorHuman'),
        'human_tail.bin': tail(),
        # Written by another build: junk where nothing is meant, and two queued shots.
        'human_tail_junk.bin': tail(noise_bytes=noise(junk=0xA5A5A5A5), shots=(500, 501)),
        'human_tail_bad_index.bin': tail(lists=bad_index),
        'human_tail_bad_tag.bin': tail(lists=bad_tag),
        'human_tail_many_detectables.bin': tail(counts=[0x7FFFFFFF, None, None, None, None]),
        'human_tail_many_objects.bin': tail(inventory_count=0xFFFFFFF0),
        'human_tail_many_shots.bin': tail(shot_count=0x10000000),
        'human_tail_unknown_carrier.bin': tail(carrier=4242),
        'human_tail_object_carrier.bin': tail(carrier=9),
        'human_tail_human_held.bin': tail(held=8),
        'human_tail_human_in_inventory.bin': tail(inventory=(9, 8)),
        'human_tail_unknown_profile.bin': tail(state=state_fighter(index=7)),
        'state_human.bin': state_human(kind=2, index=1, name='Bob', placed=0, unconscious=0, life=100, counter=0,
                                       skills=(5, 0, 1, 2, 3)),
        'state_fighter.bin': state_fighter(),
        'state_none.bin': state_human(kind=-1, index=-1, name=''),
        # A name of 60000 units in a record of a few dozen bytes.
        'state_long_name.bin': state_human(kind=-1)[:8] + struct.pack('<H', 60000) + state_human(kind=-1)[16:],
        # Units after a zero unit belong to no name.
        'state_zero_unit.bin': state_human(kind=-1, name='Al\0x'),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
