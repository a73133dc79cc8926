#!/usr/bin/env python3
"""The soldier brain's save section, packed field by field with struct
(16-byte MD5 class tags, little-endian fields), into the folder argv[1].

soldier(**fields): "RZArtificialMalignity", the 22 items in their order (see
SOLDIER for the names and defaults):
  u32 reserved, u16 panic mark, u32 reserved, the reserved location, the lost
  enemy (brain format), u8 reserved, u8 enemy lost, u16 current priority,
  u16 priority word, u16 new priority, the bodies to examine (human list),
  u8 u8 the start life points' low bytes, the "them" list, u16 start value,
  u32 attitude; the seek route: u32 n, n u32 ids (1111 and 2222 the private
  points), u32 current id (6666 none), u32 m, m u32 directions, u8 presence
  and data of the directed point, then of the centre point; the seek centre;
  u32 m and m directions again; u16 seek flags, u32 reserved, u8 reserved,
  u8 said-he-is-dead, u32 remark word, u16 seek flags, u32 reserved, u32
  reserved; the examined bodies; u8 alert path taken, u8 alerted, u8 fight
  mode; 5 x (i32 opinion, u32 creation id of a player character); i32
  opinion of others; u16 cover index (666 none); u8 has grenade, u32
  pre-battle decision.

A private seek point's data: tag "RZSeekPoint::SerializeAllData", f32 x, f32
y, u16 layer, u32 sector, u32 interest time, u32 count, count i32
directions, u8 interest, u8 seeking, then its status (tag "RZSeekPoint", u32
interest time, u8 interest, u8 seeking).

The golden test's world: elements 0 the brain's soldier, 1 a second soldier,
2 and 3 player characters (creation ids 102 and 103), 4 a civilian, 5 an
object; creation ids 100 + index; three mission seek points and two cover
points; sectors of the patrol level.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ai_fixtures import position, ref, sector, tag, wref, write_files  # noqa: E402


def humans(refs, count=None):
    return tag('ListOfPointerToHumans') + struct.pack('<I', len(refs) if count is None else count) + \
        b''.join(ref(r) for r in refs)


def seek_point(x, y, layer, sector_index, interest_time, directions, interest, seeking):
    out = tag('RZSeekPoint::SerializeAllData') + struct.pack('<ffH', x, y, layer) + sector(sector_index)
    out += struct.pack('<II', interest_time, len(directions)) + b''.join(struct.pack('<i', d) for d in directions)
    out += struct.pack('<BB', interest, seeking)
    out += tag('RZSeekPoint') + struct.pack('<IBB', interest_time, interest, seeking)
    return out


def private(point):
    if point is None:
        return struct.pack('<B', 0)
    if isinstance(point, int):
        return struct.pack('<B', point)
    return struct.pack('<B', 1) + seek_point(*point)


SOLDIER = dict(
    reserved=(0, 0), panic_mark=0x0102, reserved_location=(0.0, 0.0, 0, None), lost_enemy=2,
    reserved_byte=0, enemy_lost=1, priorities=(5, 0, 10), bodies=[4, 1], life=(0x2C, 0x2B), them=[2, 3],
    start_value=50, attitude=2,
    route=[1111, 2, 0, 2222], current=2, directions=[3, 9, 15],
    directed=(100.0, 200.0, 0, 0, 7, [4], 60, 1), centre=(100.0, 200.0, 0, 0, 8, [1, 5, 11], 100, 0),
    seek_centre=(100.0, 200.0, 0, 0), directions2=[3, 9, 15],
    seek_flags=(0x0203, 0x0203), reserved2=0, reserved_one=1, said_dead=1, remark=29, reserved3=(0, 0),
    examined=[4], alert_path=1, alerted=1, fight=1,
    opinions=[(1, 102), (2, 103), (0, None), (0, None), (0, None)], others=1, cover=1, grenade=1,
    prebattle=11, counts={},
)

# A brain as built: nothing searched, nobody known.
EMPTY = dict(
    panic_mark=0, lost_enemy=None, enemy_lost=0, priorities=(0, 0, 0), bodies=[], life=(0, 0), them=[],
    start_value=0, attitude=0, route=[], current=6666, directions=[], directed=None, centre=None,
    seek_centre=(0.0, 0.0, 0, None), directions2=[], seek_flags=(0, 0), said_dead=0, remark=29, examined=[],
    alert_path=0, alerted=0, fight=0, opinions=[(0, None)] * 5, others=0, cover=666, grenade=0, prebattle=0,
)


def soldier(**over):
    s = dict(SOLDIER)
    s.update(over)
    counts = s['counts']
    out = tag('RZArtificialMalignity')
    out += struct.pack('<IHI', s['reserved'][0], s['panic_mark'], s['reserved'][1])
    out += position(*s['reserved_location'])
    out += ref(s['lost_enemy'])
    out += struct.pack('<BB', s['reserved_byte'], s['enemy_lost'])
    out += struct.pack('<HHH', *s['priorities'])
    out += humans(s['bodies'])
    out += struct.pack('<BB', *s['life'])
    out += humans(s['them'])
    out += struct.pack('<HI', s['start_value'], s['attitude'])
    out += struct.pack('<I', counts.get('route', len(s['route']))) + b''.join(struct.pack('<I', i) for i in s['route'])
    out += struct.pack('<I', s['current'])
    out += struct.pack('<I', counts.get('directions', len(s['directions'])))
    out += b''.join(struct.pack('<I', d) for d in s['directions'])
    out += private(s['directed']) + private(s['centre'])
    out += position(*s['seek_centre'])
    out += struct.pack('<I', len(s['directions2'])) + b''.join(struct.pack('<I', d) for d in s['directions2'])
    out += struct.pack('<HIBBIHII', s['seek_flags'][0], s['reserved2'], s['reserved_one'], s['said_dead'],
                       s['remark'], s['seek_flags'][1], *s['reserved3'])
    out += humans(s['examined'])
    out += struct.pack('<BBB', s['alert_path'], s['alerted'], s['fight'])
    out += b''.join(struct.pack('<i', o) + wref(pc) for o, pc in s['opinions'])
    out += struct.pack('<i', s['others'])
    out += struct.pack('<H', s['cover'])
    out += struct.pack('<BI', s['grenade'], s['prebattle'])
    return out


# Sections the reader must refuse, each with one bad value.
BAD = {
    'bad_direction': dict(directions=[3, 16]),
    'bad_direction_again': dict(directions2=[9, 16]),
    'bad_presence': dict(centre=2),
    'bad_cover': dict(cover=2),
    'bad_twice_directed': dict(route=[1111, 2, 1111]),
    'bad_twice_centre': dict(route=[2222, 2222]),
    'bad_attitude': dict(attitude=256),
    'bad_route_count': dict(counts={'route': 0x40000000}),
    'bad_direction_count': dict(counts={'directions': 0xFFFFFFFF}),
    'bad_lost_enemy': dict(lost_enemy=5),
    'bad_opinion_pc': dict(opinions=[(1, 101)] + [(0, None)] * 4),
    'bad_opinion_id': dict(opinions=[(1, 999)] + [(0, None)] * 4),
}

# Sections read with something left out, as the reader must.
ODD = {
    # A route id that names no seek point is skipped; a current id naming none is none.
    'odd_ids': dict(route=[7, 1, 1111], current=4444),
    # The private points listed but not saved: the route goes without them.
    'odd_missing_private': dict(route=[1111, 0, 2222], directed=None, centre=None, current=1111),
    # The second list of directions is the one kept; a remark in progress is not.
    'odd_directions_remark': dict(directions2=[9], remark=13),
}


def files():
    out = {'soldier.sav': soldier(), 'soldier_empty.sav': soldier(**EMPTY)}
    for name, over in list(BAD.items()) + list(ODD.items()):
        out[name + '.sav'] = soldier(**over)
    return out


if __name__ == '__main__':
    write_files(sys.argv[1], files())
