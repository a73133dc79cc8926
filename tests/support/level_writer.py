"""Synthetic level files for the chunk readers, written into the folder argv[1].

Each chunk is framed as the level files frame it: the 4-character ID, a u32
size counted from the version field to the chunk's end, the u32 version,
then the payload. Records are packed with struct only, field by field as the
level files give them; the shared record helpers come from level_fixtures.

A file is a plain sequence of chunks. The patch's scenery element record is
the test's own: u16 sector index, u32 mask of the animations 0..31 the
sprite has.

Files:
  minimal.qdp           one square area with one motion obstacle, materials, sight obstacles
  rich.qdp, rich.qdm    every chunk kind, two patches, doors, lifts, buildings, zones, AI points
  bad_*.qdp / .qdm      one broken or out-of-order chunk each (see BAD)
  no_move.qdp           no motion chunk: a material zone and an unknown chunk, nothing in a cell
  *.sav, archery.rec    the AI points' saves and the archery record (see ai_point_files)
  large.qdp             with argv[2] 'large' only: the benchmark's level (60 x 60 cells,
                        3 layers, 40 patches)
"""
import hashlib
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_fixtures import mask, obstacle, polygon  # noqa: E402

NONE16 = 0xFFFF


def chunk(tag, version, payload):
    assert len(tag) == 4
    return tag.encode('ascii') + struct.pack('<II', len(payload) + 4, version) + payload


def box(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def u16list(values):
    return struct.pack('<H', len(values)) + b''.join(struct.pack('<H', v) for v in values)


# ---- Proto-level chunks ------------------------------------------------------

def move(layers):
    """layers: list of areas (lift, state, vertices, segments, obstacles[(state, vertices)])."""
    out = struct.pack('<H', len(layers))
    for areas in layers:
        out += struct.pack('<H', len(areas))
        for lift, state, vertices, segments, obstacles in areas:
            out += struct.pack('<BI', lift, state) + polygon(vertices)
            out += struct.pack('<H', len(segments)) + b''.join(struct.pack('<hhhh', *s) for s in segments)
            out += struct.pack('<I', 0)
            out += struct.pack('<H', len(obstacles))
            for ostate, overts in obstacles:
                out += struct.pack('<I', ostate) + polygon(overts)
    # No path graph follows: nothing is installed to read it.
    return chunk('MOVE', 1, out)


def materials(zones):
    return chunk('MAT ', 1, struct.pack('<H', len(zones)) +
                 b''.join(struct.pack('<B', m) + polygon(v) for m, v in zones))


def wall(x0, y0, x1, y1, bottom, top, **kw):
    """A sight obstacle over a rectangle, flat top and bottom."""
    points = [(x, y, bottom, top) for x, y in box(x0, y0, x1, y1)]
    return obstacle(points, (x0, y0, top), (x1, y1, top), **kw)


def sight(ground, obstacles):
    return chunk('SGHT', 2, u16list(ground) + struct.pack('<H', len(obstacles)) + b''.join(obstacles))


def masks(entries):
    return chunk('MASK', 1, struct.pack('<H', len(entries)) +
                 b''.join(struct.pack('<H', layer) + record for layer, record in entries))


def bonds(entries):
    return chunk('BOND', 1, struct.pack('<H', len(entries)) +
                 b''.join(struct.pack('<hhhhHHH', *line, first, second, layer)
                          for line, first, second, layer in entries))


def door(kind, vertices, first, second, point, flags=()):
    """first/second: (x, y, area, layer); point: (x, y)."""
    bytes10 = [kind] + list(flags) + [0] * (9 - len(flags))
    return (struct.pack('<10B', *bytes10) + polygon(vertices) + struct.pack('<hhHH', *second) +
            struct.pack('<hh', *point) + struct.pack('<hhHH', *first))


def lifts(entries):
    """entries: (sector, kind, doors, exit)."""
    out = struct.pack('<H', len(entries))
    for sector, kind, doors, exit_value in entries:
        out += struct.pack('<HH', sector, 0) + struct.pack('<BH', kind, len(doors)) + b''.join(doors)
        out += struct.pack('<H', exit_value)
    return chunk('LIFT', 2, out)


def buildings(records):
    """records: (kind, doors) with kind 0 building, 1 doors, 2 elevator; others carry nothing."""
    out = struct.pack('<H', len(records))
    for kind, doors in records:
        out += struct.pack('<I', kind)
        if kind in (0, 1, 2):
            out += struct.pack('<H', len(doors)) + b''.join(doors)
    return chunk('BUIL', 4, out)


def cornices(entries):
    out = struct.pack('<H', len(entries))
    for vertices, path, area, layer in entries:
        out += polygon(vertices) + struct.pack('<H', len(path)) + b''.join(struct.pack('<hh', *p) for p in path)
        out += struct.pack('<HH', area, layer)
    return chunk('CORN', 1, out)


def grey_zones(entries):
    """entries: (x, y, w, h, link or None, areas)."""
    out = struct.pack('<H', len(entries))
    for x, y, w, h, link, areas in entries:
        shape = bytes([0xFF]) * (((w + 7) // 8) * h)
        out += struct.pack('<HHHHI', x, y, w, h, len(shape)) + shape
        if link is None:
            out += struct.pack('<I', 0xFFFFFFFF) + struct.pack('<H', len(areas))
            out += b''.join(struct.pack('<HH', a, 0) for a in areas)
        else:
            out += struct.pack('<I', link)
    return chunk('GRYZ', 1, out)


def jumps(zones, pairs):
    """zones: (vertices, area, layer, drop); pairs: ((line, zone), (line, zone), kind), line = 6 x i16."""
    out = struct.pack('<H', len(zones))
    for vertices, area, layer, drop in zones:
        out += polygon(vertices) + struct.pack('<HHB', area, layer, drop)
    out += struct.pack('<H', len(pairs))
    for (la, za), (lb, zb), kind in pairs:
        out += struct.pack('<6hH', *la, za) + struct.pack('<6hH', *lb, zb) + struct.pack('<B', kind)
    return chunk('JZ  ', 3, out)


def lights(entries):
    out = struct.pack('<H', len(entries))
    for vertices, position, brightness, areas in entries:
        out += polygon(vertices) + struct.pack('<fffh', *position, brightness)
        out += struct.pack('<H', len(areas)) + b''.join(struct.pack('<HH', a, 0) for a in areas)
    return chunk('LZ2 ', 1, out)


def script_record(name):
    if name is None:
        return struct.pack('<B', 0)
    data = name.encode('ascii')
    return struct.pack('<BH', 1, len(data)) + data


def patch(real_door, element, trigger, path, position, sector, configurations, trigger_sectors=None,
          owns_doors=1, doors=(), layer=0, look_zones=(), script=None, repeatable=1, restore=0):
    """element: (sector, animation mask); path: None or (value, area, layer);
    configurations: two of (animation, transition, masks[(layer, index)], obstacles[index], three polygons)."""
    out = struct.pack('<B', real_door) + struct.pack('<HI', *element) + struct.pack('<B', trigger)
    if path is None:
        out += struct.pack('<I', 0)
    else:
        out += struct.pack('<IHH', *path)
    out += struct.pack('<hhHH', position[0], position[1], sector, 0xBEEF)
    out += struct.pack('<BBB', repeatable, restore, 0) + struct.pack('<I', 2)
    for animation, transition, mask_refs, obstacle_refs, sectors in configurations:
        out += struct.pack('<II', animation, transition)
        out += struct.pack('<H', len(mask_refs)) + b''.join(struct.pack('<HH', *m) for m in mask_refs)
        out += u16list(obstacle_refs)
        assert len(sectors) == 3
        out += b''.join(polygon(v) for v in sectors)
    if not real_door:
        out += polygon(trigger_sectors[0]) + polygon(trigger_sectors[1]) + struct.pack('<B', owns_doors)
    out += u16list(doors) + struct.pack('<H', layer)
    if real_door:
        out += struct.pack('<I', len(look_zones))
        out += b''.join(polygon(v) + struct.pack('<HH', area, zlayer) for v, area, zlayer in look_zones)
    return out + script_record(script)


def patches(records):
    return chunk('PAT ', 12, struct.pack('<H', len(records)) + b''.join(records))


# ---- Mission chunks ------------------------------------------------------------

def ai(subchunks):
    return chunk('AI  ', 1, struct.pack('<H', len(subchunks)) + b''.join(subchunks))


def ai_points(tag, records, fmt):
    return chunk(tag, 1, struct.pack('<H', len(records)) + b''.join(struct.pack(fmt, *r) for r in records))


def cover_points(records):
    return ai_points('AMBU', records, '<hhHH')


def weapon_stocks(records):
    return ai_points('WPSP', records, '<hhHH')


def search_directions(records):
    return ai_points('SEAR', records, '<hhHHH')


def reinforcements(records):
    """records: (x, y, direction, sector, layer)."""
    return chunk('REIN', 1, struct.pack('<H', len(records)) +
                 b''.join(struct.pack('<hhIIHHH', x, y, d, 0xDEADBEEF, 0x1234, s, l) for x, y, d, s, l in records))


def real_doors(records):
    """records: (patch, key, soldiers, civilians, state)."""
    return chunk('RDOR', 1, struct.pack('<H', len(records)) +
                 b''.join(struct.pack('<IIBBI', *r) for r in records))


def scripts(points, zones):
    """points: (x, y, sector, layer); zones: (vertices, value, layer, script name or None)."""
    out = struct.pack('<H', len(points)) + b''.join(struct.pack('<hhHH', *p) for p in points)
    out += struct.pack('<H', len(zones))
    for vertices, value, layer, name in zones:
        out += polygon(vertices) + struct.pack('<HH', value, layer)
        if name is None:
            out += struct.pack('<B', 0)
        else:
            out += struct.pack('<BH', 1, len(name)) + name.encode('ascii')
    return chunk('SCRP', 1, out)


# ---- The levels ------------------------------------------------------------------
# Both levels are 4 x 4 cells (256 x 256 map units).

def minimal_level():
    motion = move([[(0, 1, box(0, 0, 250, 250), [], [(0, box(100, 100, 140, 140))])]])
    mats = materials([(3, box(0, 0, 120, 120)), (10, box(130, 0, 250, 120))])
    sights = sight([0], [
        wall(150, 20, 160, 200, 0, 100),                       # 0: high wall
        wall(60, 150, 70, 230, 0, 30, material=5),             # 1: low wall
        wall(180, 180, 240, 240, 0, 40, projection=(0, 0)),     # 2: a roof over area 0
    ])
    return motion + mats + sights


MOVE_RICH = [
    # layer 0: area 0 (sector 0) with an obstacle (sector 1); area 1 (sector 2)
    [(0, 1, box(0, 0, 127, 255), [(10, 10, 20, 20)], [(0, box(40, 40, 60, 60))]),
     (0, 3, box(128, 0, 255, 255), [], [])],
    # layer 1: a lift (sector 3)
    [(1, 1, box(10, 200, 60, 250), [], [])],
]


def rich_proto():
    out = move(MOVE_RICH)
    out += materials([(2, box(0, 0, 64, 64)), (9, box(64, 0, 127, 64)), (12, box(128, 0, 200, 64))])
    out += sight([0, 2], [
        wall(200, 20, 210, 230, 0, 120),                        # 0: high wall in area 1
        wall(150, 100, 160, 180, 0, 30),                        # 1: low wall, switched by patch 0
        wall(20, 150, 100, 230, 0, 45, projection=(0, 0), materials=(1,)),  # 2: roof over area 0
    ])
    bitmap = bytes([2, 0x81, 0xFF]) * 4
    out += masks([
        (0, mask(0x3, [(70, 100), (110, 100)], [(70, 90), (110, 90)], (70, 70, 110, 100), bitmap, [])),
        (0, mask(0x6, [], [(0, 5), (30, 5)], (0, 0, 30, 10), b'', [])),
        (1, mask(0x12, [], [(10, 210), (50, 210)], (10, 200, 50, 220), b'', [0])),
    ])
    out += bonds([((100, 150, 100, 230), 2, NONE16, 0)])
    out += lifts([(3, 3, [door(0, [], (30, 190, 0, 0), (30, 215, 3, 1), (30, 200))], 0)])
    out += buildings([
        (0, [door(0, box(240, 240, 250, 250), (245, 245, 0, 0), (235, 235, 2, 0), (245, 240))]),
        (1, [door(0, box(120, 90, 136, 110), (110, 100, 0, 0), (145, 100, 2, 0), (128, 100)),
             door(3, box(120, 20, 136, 40), (110, 30, 0, 0), (145, 30, 2, 0), (128, 30))]),
        (2, []),
        (9, []),
    ])
    out += cornices([(box(5, 100, 25, 120), [(5, 110), (25, 110)], 0, 0),
                     ([], [(130, 250), (150, 250), (170, 250)], 2, 0)])
    out += grey_zones([(0, 0, 16, 4, None, [0]), (128, 0, 9, 2, 0, [])])
    out += jumps([(box(80, 10, 100, 30), 0, 0, 0), (box(150, 10, 170, 30), 2, 0, 1)],
                 [(((100, 10, 0, 100, 30, 0), 0), ((150, 10, 20, 150, 30, 20), 1), 1)])
    out += lights([(box(0, 0, 40, 40), (20.0, 20.0, 10.0), 8, [0])])
    out += patches([
        patch(0, (0, 0b1110), 1, (5, 0, 0), (150, 140), 2,
              [(1, 600, [(0, 0)], [1], [box(140, 120, 170, 160), [], []]),
               (2, 3, [], [], [box(175, 120, 195, 160), [], []])],
              trigger_sectors=(box(130, 110, 190, 170), box(0, 0, 5, 5)), doors=[3]),
        patch(1, (0, 0b0110), 0, None, (128, 100), 0,
              [(600, 600, [], [], [[], [], []]),
               (50, 2, [], [], [box(121, 91, 135, 109), [], []])],
              doors=[2], look_zones=[(box(100, 80, 120, 120), 0, 0), ([], 0, 0)]),
    ])
    return out


def rich_mission():
    out = ai([
        cover_points([(170, 140, 2, 0), (230, 140, 2, 0)]),
        reinforcements([(100, 200, 4, 0, 0)]),
        chunk('XTRA', 7, b'\x01\x02\x03'),
        search_directions([(50, 50, 0, 0, 3), (60, 53, 0, 0, 7), (71, 50, 0, 0, 3), (120, 120, 0, 0, 9)]),
        weapon_stocks([(30, 30, 0, 0)]),
    ])
    out += real_doors([(1, 7, 0, 1, 2)])
    out += scripts([(100, 120, 0, 0)],
                   [(box(10, 10, 30, 30), 5, 0, None), ([(0, 0), (10, 10)], 6, 0, None)])
    return out


# Each broken file: (file name, bytes, the words its report holds).
def bad_files():
    proto = rich_proto()
    motion = move(MOVE_RICH)
    mats = materials([(2, box(0, 0, 64, 64))])
    files = {
        'bad_sght_before_mat.qdp': motion + sight([], []),
        'bad_sght_before_move.qdp': mats + sight([], []),
        'bad_bond_before_sght.qdp': motion + mats + bonds([]),
        'bad_ground_material.qdp': motion + mats + sight([1], []),
        'bad_lift_not_lift.qdp': motion + lifts([(2, 3, [], 0)]),
        'bad_building_door.qdp': motion + buildings([(1, [door(5, [], (110, 100, 0, 0), (145, 100, 2, 0), (128, 100))])]),
        'bad_jump_without_line.qdp': motion + jumps([(box(80, 10, 100, 30), 0, 0, 0)], []),
        'bad_count.qdp': motion + chunk('MAT ', 1, struct.pack('<H', 500) + struct.pack('<B', 1) + polygon([])),
        'bad_rdor_patch.qdm': real_doors([(5, 0, 1, 1, 1)]),
        'bad_patch_after_rdor.qdp': proto[:proto.index(b'PAT ')] + real_doors([]) + proto[proto.index(b'PAT '):],
        'bad_script_zone.qdm': scripts([], [([(0, 0), (10, 10)], 6, 0, None)]),
    }
    return files


def large_level(rng):
    """60 x 60 cells, 3 layers of areas, walls and obstacles, 40 patches."""
    size = 60 * 64
    layers = []
    for _ in range(2):
        areas = []
        for row in range(0, size, 256):
            for column in range(0, size, 256):
                obstacles = [(0, box(column + 20 + 40 * k, row + 20, column + 50 + 40 * k, row + 50)) for k in range(4)]
                areas.append((0, 1, box(column, row, column + 255, row + 255), [], obstacles))
        layers.append(areas)
    layers.append([(0, 1, box(0, 0, size - 1, size - 1), [], [])])
    out = move(layers)
    out += materials([(rng.randrange(10), box(x, y, x + 100, y + 100))
                      for x in range(0, size, 480) for y in range(0, size, 480)])
    walls = []
    for _ in range(800):
        x, y = rng.randrange(size - 100), rng.randrange(size - 100)
        walls.append(wall(x, y, x + rng.randrange(5, 60), y + rng.randrange(5, 60), 0, rng.randrange(10, 150)))
    out += sight([0], walls)
    out += masks([(rng.randrange(3), mask(0x3, [(x, y + 40), (x + 40, y + 40)], [(x, y + 30), (x + 40, y + 30)],
                                           (x, y, x + 40, y + 40), b'', []))
                  for x, y in ((rng.randrange(size - 50), rng.randrange(size - 50)) for _ in range(200))])
    records = []
    for k in range(40):
        x, y = 100 + 90 * k, 100 + 85 * k
        records.append(patch(0, (0, 0b110), 1, None, (x, y), 0,
                             [(1, 600, [], [k], [box(x, y, x + 30, y + 30), [], []]),
                              (2, 600, [], [], [box(x + 30, y, x + 60, y + 30), [], []])],
                             trigger_sectors=(box(x - 10, y - 10, x + 70, y + 40), []), doors=[]))
    out += patches(records)
    return out


# ---- AI point saves ------------------------------------------------------------

def tag(name):
    # A save section starts with the MD5 of its name.
    return hashlib.md5(name.encode('ascii')).digest()


def seek_status(time, interest, seeking):
    return tag('RZSeekPoint') + struct.pack('<IBB', time, interest, seeking)


def ai_point_files():
    # Seek point at (170.5, 140) on layer 0 in sector 2, time just before the wrap.
    directions = [3, 7, 15]
    seek_all = (tag('RZSeekPoint::SerializeAllData') + struct.pack('<ffHII', 170.5, 140.0, 0, 2, 0xFFFFFF00) +
                struct.pack('<I', len(directions)) + b''.join(struct.pack('<i', d) for d in directions) +
                struct.pack('<BB', 75, 1) + seek_status(0xFFFFFF00, 75, 1))
    return {
        'cover_status.sav': tag('RZCoverPoint::SerializeStatus') + struct.pack('<B', 1),
        'seek_status.sav': seek_status(0x00000900, 42, 0),
        'seek_all.sav': seek_all,
        # x, y, sector, an ignored word, flag, data word.
        'archery.rec': struct.pack('<HHHHBH', 300, 140, 2, 0xBEEF, 1, 0x1234),
        'archery.sav': struct.pack('<I', 0xFFFFFFFF),  # no archer
    }


def main(folder):
    files = {
        'minimal.qdp': minimal_level(),
        'rich.qdp': rich_proto(),
        'rich.qdm': rich_mission(),
        # A level a mod may ship: readable, but the grid gets no cell.
        'no_move.qdp': materials([(3, box(0, 0, 120, 120))]) + chunk('XTRA', 1, b'\x00\x01'),
    }
    if len(sys.argv) > 2 and sys.argv[2] == 'large':
        files = {'large.qdp': large_level(random.Random(2121))}
    else:
        files.update(bad_files())
        files.update(ai_point_files())
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
