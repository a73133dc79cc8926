#!/usr/bin/env python3
"""The AI's save sections, packed field by field with struct (16-byte MD5
class tags, little-endian fields), into the folder argv[1].

global_section(...): "RZArtificialIntelligence": each seek point's status
(tag, u32 interest time, u8 interest, u8 seeking), each cover point's (tag,
u8 occupied), the three u16 alert counters, u8 cornice flag, i32 door
counter, u32 overall and villain alert statuses, u32 seed.

brain(**fields): "RZArtificialIntelligenceLocalAI", the fields in their save
order (see BRAIN for the names and defaults); the subclass adds nothing.

stimulus(kind, ...): "RZStimulus": u8 flag, u32 type, u32 payload kind, the
NPC as a creation id (all ones none), then the kind's fields (KINDS).

scene.qdm: the brains' scene, one route of three waypoints along y = 300 on
the patrol level (pway_fixtures' paths.qdp); the middle waypoint's macro turns
to sector 4, waits 40 frames and ends.

Brain-format references are u16 element indices (54321 none); world-format
ones u32 creation ids; sectors and gates u32 table indices (all ones none).
"""
import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pway_fixtures import cursor, one, op, pway, waypoint  # noqa: E402

NONE_INDEX = 54321
NONE_ID = 0xFFFFFFFF


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


def ref(index):
    return struct.pack('<H', NONE_INDEX if index is None else index)


def wref(creation_id):
    return struct.pack('<I', NONE_ID if creation_id is None else creation_id)


def sector(index):
    return struct.pack('<I', NONE_ID if index is None else index)


def position(x=0.0, y=0.0, layer=0, sector_index=None):
    return tag('RZArtificialIntelligencePosition') + struct.pack('<ffH', x, y, layer) + sector(sector_index)


def global_section(seeks=(), covers=(), counters=(0, 0, 0), cornice=0, door=0, overall=0, villain=0, seed=0):
    out = tag('RZArtificialIntelligence')
    for interest_time, interest, seeking in seeks:
        out += tag('RZSeekPoint') + struct.pack('<IBB', interest_time, interest, seeking)
    for occupied in covers:
        out += tag('RZCoverPoint::SerializeStatus') + struct.pack('<B', occupied)
    out += struct.pack('<HHH', *counters)
    out += struct.pack('<Bi', cornice, door)
    out += struct.pack('<III', overall, villain, seed)
    return out


# ---- Stimuli ------------------------------------------------------------------------


def location_sl(x, y, sector_index, layer):
    """x, y, sector, layer: every kind but the noise's."""
    return struct.pack('<ff', x, y) + sector(sector_index) + struct.pack('<H', layer)


def payload(kind, p):
    if kind == 0:
        return b''
    if kind == 1:
        return (struct.pack('<ffH', p['x'], p['y'], p['layer']) + sector(p['sector']) +
                struct.pack('<IHH', p['noise'], p['strength'], p['height']) + wref(p['source']))
    if kind == 2:
        return location_sl(p['x'], p['y'], p['sector'], p['layer'])
    if kind in (3, 5, 11):
        return ref(p['ref'])
    if kind == 4:
        return location_sl(p['x'], p['y'], p['sector'], p['layer']) + ref(p['caller']) + struct.pack('<H', p['value'])
    if kind == 6:
        return ref(p['first']) + ref(p['second']) + payload(7, p)
    if kind == 7:
        return location_sl(p['x'], p['y'], p['sector'], p['layer']) + ref(p['human'])
    if kind == 8:
        return (struct.pack('<II', p['first_value'], p['second_value']) +
                location_sl(p['x'], p['y'], p['sector'], p['layer']) + ref(p['element']))
    if kind == 9:
        return struct.pack('<H', p['value'])
    # Kinds without fields (10, above 11): nothing follows.
    return b''


def stimulus(kind, stype=0, flag=0, npc=None, **p):
    return tag('RZStimulus') + struct.pack('<BII', flag, stype, kind) + wref(npc) + payload(kind, p)


# The record of every kind the golden test builds (element indices: 0 the
# brain's soldier, 1 a second soldier, 2 a civilian, 3 an object, 4 a
# target; creation ids 100 + index; sectors 0 to 2 of the patrol level).
KINDS = {
    0: dict(stype=5),
    1: dict(stype=2, flag=1, npc=101, x=120.5, y=-40.25, layer=1, sector=2, noise=3, strength=450, height=12,
            source=102),
    2: dict(stype=19, x=300.0, y=200.0, sector=0, layer=0),
    3: dict(stype=0, npc=100, ref=1),
    4: dict(stype=18, x=55.5, y=66.5, sector=1, layer=0, caller=2, value=0xBEEF),
    5: dict(stype=10, ref=3),
    6: dict(stype=11, first=1, second=None, x=7.0, y=8.0, sector=None, layer=1, human=2),
    7: dict(stype=11, x=9.0, y=10.0, sector=0, layer=0, human=None),
    8: dict(stype=25, first_value=0x11223344, second_value=0x55667788, x=1.0, y=2.0, sector=1, layer=0,
            element=4),
    9: dict(stype=29, value=0x1234),
    11: dict(stype=6, ref=4),
}


def kind_record(kind, **over):
    fields = dict(KINDS[kind])
    fields.update(over)
    return stimulus(kind, **fields)


# ---- The per-brain section ----------------------------------------------------------

BRAIN = dict(
    never_surrender=1, flee=(10.0, 20.0, 0, 0), goto=(30.5, 40.5, 1, 2), goto_flags=0x0180, periodic=77,
    forbidden=[3, 21], remark_flags=0, log=[(0, 5, 100), (2, 1, 101), (7, 20, 102)], owner=0,
    states=(3, 1, 40, 1, 40), in_progress=1, go_near=(1, 0), near_radius=70.0,
    cursor=cursor(1, 0, 1, 0), on_route=1, offset=2, bytes_left=1, in_macro=1,
    refs=(1, None, 3, 4, 2), timers=(1, 500, 0, 600), think=(9, 0x5A), ref_c=1,
    alert_location=(300.0, 200.0, 0, 0), panic=(1.5, -2.5), panic_runs=(3, 1), humans=[1, 2],
    deferred=(0, 1, 0), post_action=422, post_bytes=(0x22, 0x11), lock=(2, 1),
    stimuli=[kind_record(1), kind_record(3, npc=None)], script_lock=(1, 1), gate=None, object=103,
    halting=0, macro_started=1, walking=0x2000, remark=29, forecast=(42, 1),
    counts={},
)


def brain(**over):
    b = dict(BRAIN)
    b.update(over)
    counts = b['counts']
    out = tag('RZArtificialIntelligenceLocalAI')
    out += struct.pack('<B', b['never_surrender'])
    out += position(*b['flee']) + position(*b['goto'])
    out += struct.pack('<HH', b['goto_flags'], b['periodic'])
    out += struct.pack('<I', counts.get('forbidden', len(b['forbidden'])))
    out += b''.join(struct.pack('<I', r) for r in b['forbidden'])
    out += struct.pack('<H', b['remark_flags'])
    out += struct.pack('<I', counts.get('log', len(b['log'])))
    out += b''.join(struct.pack('<III', *line) for line in b['log'])
    out += ref(b['owner'])
    out += struct.pack('<IIIII', *b['states'])
    out += struct.pack('<BBBf', b['in_progress'], b['go_near'][0], b['go_near'][1], b['near_radius'])
    out += b['cursor']
    out += struct.pack('<B', b['on_route'])
    if b['on_route']:
        out += struct.pack('<H', b['offset'])
    out += struct.pack('<hB', b['bytes_left'], b['in_macro'])
    out += b''.join(ref(r) for r in b['refs'])
    out += struct.pack('<BIBI', *b['timers'])
    out += struct.pack('<HB', *b['think'])
    out += ref(b['ref_c'])
    out += position(*b['alert_location'])
    out += struct.pack('<ff', *b['panic'])
    out += struct.pack('<BB', *b['panic_runs'])
    out += tag('ListOfPointerToHumans') + struct.pack('<I', counts.get('humans', len(b['humans'])))
    out += b''.join(ref(r) for r in b['humans'])
    out += struct.pack('<BBB', *b['deferred'])
    out += struct.pack('<I', b['post_action'])
    out += struct.pack('<BB', *b['post_bytes'])
    out += struct.pack('<BB', *b['lock'])
    out += struct.pack('<I', counts.get('stimuli', len(b['stimuli']))) + b''.join(b['stimuli'])
    out += struct.pack('<BB', *b['script_lock'])
    out += sector(b['gate']) + wref(b['object'])
    out += struct.pack('<BB', b['halting'], b['macro_started'])
    out += struct.pack('<H', b['walking'])
    out += struct.pack('<I', b['remark'])
    out += struct.pack('<BB', *b['forecast'])
    return out


EMPTY = dict(never_surrender=0, flee=(0.0, 0.0, 0, None), goto=(0.0, 0.0, 0, None), goto_flags=0, periodic=0,
             forbidden=[], log=[], states=(1, 1, 12, 0, 12), in_progress=0, go_near=(0, 0), near_radius=0.0,
             cursor=cursor(0, 0, 1, -1), on_route=0, bytes_left=0, in_macro=0, refs=(None,) * 5,
             timers=(0, 0, 0, 0), think=(0, 0), ref_c=None, alert_location=(0.0, 0.0, 0, None), panic=(0.0, 0.0),
             panic_runs=(0, 0), humans=[], deferred=(0, 0, 0), post_action=4, post_bytes=(0, 0), lock=(0, 0),
             stimuli=[], script_lock=(0, 0), object=None, macro_started=0, forecast=(0, 0))


def scene_route():
    wait = one(op(3, 4) + op(4, 40) + op(17))
    return pway([[waypoint(100, 300), waypoint(300, 300, data=wait), waypoint(500, 300)]])


def files():
    out = {
        'scene.qdm': scene_route(),
        'global.sav': global_section(seeks=[(0x01020304, 7, 1)], covers=[1], counters=(3, 2, 1), cornice=1,
                                     door=-5, overall=2, villain=1, seed=0x12345678),
        'global_bad_alert.sav': global_section(seeks=[(0, 0, 0)], covers=[0], overall=3),
        'brain.sav': brain(),
        'brain_empty.sav': brain(**EMPTY),
        'brain_remark.sav': brain(remark=5, remark_flags=7),
        # The macro cursor at the end of the waypoint's 3 bytes.
        'brain_offset_end.sav': brain(offset=3),
        # The civilian (index 2): walking flags as cleaned on writing, and as a bad file has them.
        'brain_civilian.sav': brain(**dict(EMPTY, owner=2, walking=0x2000)),
        'brain_civilian_walking.sav': brain(**dict(EMPTY, owner=2, walking=0x3002)),
        # The object (creation id 103) left the world's elements: none in both
        # formats, and the target moved up to index 3.
        'brain_removed.sav': brain(refs=(1, None, None, 3, 2), humans=[], stimuli=[], object=None),
        'brain_long_log.sav': brain(log=[(8, i, 1000 + i) for i in range(30)]),
    }
    for kind in KINDS:
        out['stimulus_%d.sav' % kind] = kind_record(kind)
    out['stimulus_height.sav'] = kind_record(1, height=65535)
    bad = {
        'state': dict(states=(8, 1, 40, 1, 40)),
        'previous': dict(states=(3, 9, 40, 1, 40)),
        'alert': dict(states=(3, 1, 40, 3, 40)),
        'forbidden_count': dict(counts={'forbidden': 0x40000000}),
        'log_count': dict(counts={'log': 0x15555556}),
        'humans_count': dict(counts={'humans': 0x80000000}),
        'stimuli_count': dict(counts={'stimuli': 0x08000000}),
        'index': dict(refs=(1, 5, 3, 4, 2)),
        'human_kind': dict(humans=[1, 3]),
        'surrender_kind': dict(refs=(3, None, 3, 4, 2)),
        'object_id': dict(object=999),
        'object_kind': dict(object=101),
        'owner': dict(owner=1),
        'offset': dict(offset=4),
        'stimulus_type': dict(stimuli=[kind_record(0, stype=30)]),
        'stimulus_kind10': dict(stimuli=[stimulus(10)]),
        'stimulus_kind12': dict(stimuli=[stimulus(12)]),
        'stimulus_human': dict(stimuli=[kind_record(3, ref=3)]),
        'stimulus_npc': dict(stimuli=[kind_record(0, npc=103)]),
        'sector': dict(goto=(30.5, 40.5, 1, 9)),
    }
    for name, over in bad.items():
        out['brain_bad_%s.sav' % name] = brain(**over)
    return out


def write_files(folder, named):
    for name, data in named.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def main(folder):
    write_files(folder, files())


if __name__ == '__main__':
    main(sys.argv[1])
