#!/usr/bin/env python3
"""Writes the soldier's and the civilian's mission records ("EVIL" and "CIVI"
entries) and the heads of their save sections into a folder, field by field
with struct. The records embed the actor's and the NPC's parts from
npc_fixtures; a save head is the kind's own fields, which the NPC's section
follows."""

import importlib.util
import os
import struct
import sys

NONE = 0xFFFFFFFF


def _load(name):
    found = importlib.util.spec_from_file_location(name, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                      name + '.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


npc = _load('npc_fixtures')


def pack_id(text):
    raw = text.encode('ascii').ljust(4, b'\0')
    return struct.unpack('<I', raw)[0]


def soldier_object(profile, vanish=0, quantity=0):
    if profile == NONE:
        return struct.pack('<I', NONE)
    return struct.pack('<IBI', profile, vanish, quantity)


def soldier_record(profile='SOL1', actor=None, part=None, unused=0xDEADBEEF, objects=(), count=None, attitude=3):
    out = struct.pack('<I', pack_id(profile))
    out += npc.actor_part() if actor is None else actor
    out += npc.npc_part() if part is None else part
    out += struct.pack('<IB', unused, len(objects) if count is None else count)
    out += b''.join(objects)
    out += struct.pack('<B', attitude)
    return out


def civilian_record(profile='CIV1', actor=None, part=None, mission=7, police=1, escort=1, reserved=0x42):
    out = struct.pack('<I', pack_id(profile))
    out += npc.actor_part() if actor is None else actor
    out += npc.npc_part() if part is None else part
    out += struct.pack('<4B', mission, police, escort, reserved)
    return out


def soldier_head(counter=150, suspect=8):
    return npc.tag('RZElementActorSoldier') + struct.pack('<II', counter, suspect)


def civilian_head(mission=7, police=1, escort=1, escorter=8, reserved=0x42, phase=30.0):
    return npc.tag('RZElementActorCivilian') + struct.pack('<IIBIBf', mission, police, escort, escorter, reserved,
                                                           phase)


def records():
    """The mission records, by file name."""
    gun = soldier_object(pack_id('GUN1'), vanish=1, quantity=99)
    key = soldier_object(pack_id('KEY1'), vanish=0, quantity=12)
    empty = soldier_object(NONE)
    return {
        'soldier_record.bin': soldier_record(objects=(empty, gun, key)),
        # The first entry is none: 4 + 4 + 1 + 4 bytes for the two.
        'soldier_record_two.bin': soldier_record(objects=(empty, gun), attitude=5),
        'soldier_record_bare.bin': soldier_record(attitude=0),
        'soldier_record_unknown.bin': soldier_record(profile='NOPE'),
        'soldier_record_unknown_object.bin': soldier_record(objects=(soldier_object(pack_id('NOPE')),)),
        'soldier_record_count.bin': soldier_record(objects=(gun,), count=200),
        'soldier_record_cut_object.bin': soldier_record(objects=(gun,))[:-4],
        'soldier_record_cut_attitude.bin': soldier_record(objects=(gun,))[:-1],
        'soldier_record_cut_id.bin': soldier_record()[:3],
        'soldier_record_bad_sector.bin': soldier_record(part=npc.npc_part(post=(1, 2, 77, 0))),
        'soldier_record_bad_obstacle.bin': soldier_record(actor=npc.actor_part(obstacle=55)),
        'soldier_record_long_script.bin': soldier_record(part=npc.npc_part(script='Guard', script_length=4000)),
        'civilian_record.bin': civilian_record(),
        'civilian_record_plain.bin': civilian_record(mission=0, police=0, escort=0, reserved=0),
        'civilian_record_unknown.bin': civilian_record(profile='NOPE'),
        'civilian_record_cut.bin': civilian_record()[:-2],
        'civilian_record_bad_sector.bin': civilian_record(part=npc.npc_part(post=(1, 2, 77, 0))),
    }


def main():
    folder = sys.argv[1]
    files = dict(records())
    files.update({
        'soldier_head.bin': soldier_head(),
        'soldier_head_unknown.bin': soldier_head(suspect=4242),
        'soldier_head_object.bin': soldier_head(suspect=9),
        'civilian_head.bin': civilian_head(),
        'civilian_head_unknown.bin': civilian_head(escorter=4242),
        'civilian_head_object.bin': civilian_head(escorter=9),
    })
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
