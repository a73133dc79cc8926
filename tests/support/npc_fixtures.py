#!/usr/bin/env python3
"""Writes the non-player character's mission-record part and save section
into a folder, field by field with struct. The save section is split around
the human's section it ends with: npc_head*.bin is everything before it."""

import hashlib
import math
import os
import struct
import sys

NONE = 0xFFFFFFFF


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


def f32(value):
    return struct.pack('<f', value)


def actor_part(x=40, y=60, heading=5, animation=0, obstacle=0xFFFF, sector=0xFFFF, layer=0, material=0):
    return struct.pack('<hhIIHHHI', x, y, heading, animation, obstacle, sector, layer, material)


def npc_part(words=(-3, 7), script=None, legal=2, post=None, script_length=None):
    out = struct.pack('<hh', *words)
    if script is None:
        out += struct.pack('<B', 0)
    else:
        raw = script.encode('ascii')
        out += struct.pack('<BH', 1, len(raw) if script_length is None else script_length) + raw
    out += struct.pack('<B', legal)
    if post is None:
        out += struct.pack('<B', 0)
    else:
        x, y, sector, layer = post
        out += struct.pack('<BhhHH', 1, x, y, sector, layer)
    return out


def point(x, y, junk=0):
    return struct.pack('<Iff', junk, x, y)


def view_block(engine=7.0, sight=450, cone=((1.0, 2.0), (3.0, 4.0), (5.0, 6.0)), apex=(7.0, 8.0), junk=0,
               tail=b'\0' * 16):
    fill = junk & 0xFF
    out = struct.pack('<B3BI', 0, fill, fill, fill, 0)
    out += struct.pack('<BBH', fill, 1, 154)
    out += f32(0.8) + f32(engine) + f32(0.03927) + f32(0.3927) + f32(engine)
    out += f32(0.5) + f32(0.5) + f32(math.cos(0.5)) + f32(0.5) + f32(0.1)
    out += struct.pack('<B3BI', 0, fill, fill, fill, 0) + f32(1.4)
    out += struct.pack('<B3B', 0, fill, fill, fill) + f32(0.15)
    for x, y in cone:
        out += point(x, y, junk)
    out += point(*apex, junk=junk)
    out += struct.pack('<I', junk)  # the reference's place
    out += struct.pack('<HHHH', sight, sight, 1000, 10) + f32(1.0)
    out += struct.pack('<HBB', sight, fill, fill) + tail + struct.pack('<B3B', 0, fill, fill, fill)
    assert len(out) == 160
    return out


def crime(kind, criminal, victim, extra):
    return struct.pack('<IIII', kind, criminal, victim, extra)


def head(brain=0x12345678, register=3, hurt=1, reserved=0xABCD, friends=0, view=None, view_ref=NONE,
         post=(100.5, 200.25, 2), post_sector=NONE, direction=(0.0, -1.0), post_junk=0, words=(11, 22), blip=40,
         custom=tuple(range(1, 11)), legal=3, crimes=(), crime_count=None, talk=77, witness=1, talking=8):
    out = tag('RZElementActorNPC')
    out += struct.pack('<IHBII', brain, register, hurt, reserved, friends)
    out += view_block() if view is None else view
    out += struct.pack('<I', view_ref)
    x, y, layer = post
    out += struct.pack('<IffHHI', post_junk, x, y, layer, post_junk & 0xFFFF, post_junk)
    out += struct.pack('<I', post_sector)
    out += f32(direction[0]) + f32(direction[1])
    out += struct.pack('<IIH', *words, blip) + struct.pack('<10I', *custom) + struct.pack('<I', legal)
    out += struct.pack('<I', len(crimes) if crime_count is None else crime_count) + b''.join(crimes)
    out += struct.pack('<IBI', talk, witness, talking)
    return out


def main():
    folder = sys.argv[1]
    two_crimes = (crime(2, 8, 9, 5), crime(1, 8, NONE, 0))
    files = {
        # Mission records: the actor's 22 bytes, then the NPC's part.
        'npc_record.bin': actor_part() + npc_part(script='Guard', post=(120, -40, 0xFFFF, 1)),
        'npc_record_plain.bin': actor_part() + npc_part(words=(-32768, 32767), legal=1),
        'npc_record_long_script.bin': actor_part() + npc_part(script='Guard', script_length=4000),
        'npc_record_bad_sector.bin': actor_part() + npc_part(post=(1, 2, 77, 0)),
        'npc_record_cut_actor.bin': actor_part()[:15],
        'npc_record_cut_npc.bin': (actor_part() + npc_part(post=(1, 2, 0xFFFF, 0)))[:-3],
        # Save sections without the human's section that follows.
        'npc_head.bin': head(crimes=two_crimes),
        'npc_head_fresh.bin': head(brain=0, register=0, hurt=0, reserved=0, post=(0.0, 0.0, 0), direction=(0.0, 0.0),
                                   words=(0, 0), blip=0, custom=(0,) * 10, legal=0, talk=NONE, witness=0,
                                   talking=NONE, view=view_block(cone=((0, 0),) * 3, apex=(0, 0))),
        # Another build's bytes where nothing is meant.
        'npc_head_junk.bin': head(crimes=two_crimes, post_junk=0x5A5A5A5A,
                                  view=view_block(junk=0x5A5A5A5A)),
        'npc_head_many_crimes.bin': head(crime_count=0x10000000),
        'npc_head_unknown_talker.bin': head(talking=4242),
        'npc_head_object_talker.bin': head(talking=9),
        'npc_head_unknown_criminal.bin': head(crimes=(crime(2, 4242, 9, 0),)),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
