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
  graph_*.qdp           with argv[2] 'graph' only: motion chunks followed by their path graph
                        (see graph_files)
  graph_bench_*.qdp     with argv[2] 'graph_bench' only: the path benchmarks' levels of 16 to
                        1024 corner nodes
  perception.qdp        with argv[2] 'perception' only: the perception benchmark's level
                        (24 x 24 cells, one open area, 200 sight obstacles)
"""
import hashlib
import math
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

def move(layers, graph_part=b''):
    """layers: list of areas (lift, state, vertices, segments, obstacles[(state, vertices)]);
    graph_part: the path graph's bytes that follow the grid's part."""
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
    # Without a graph part nothing installed may read one.
    return chunk('MOVE', 1, out + graph_part)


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


def perception_level(rng):
    """24 x 24 cells of one open area, 200 walls and crates that block sight."""
    size = 24 * 64
    out = move([[(0, 1, box(0, 0, size - 1, size - 1), [], [])]])
    walls = []
    for k in range(200):
        x, y = rng.randrange(20, size - 120), rng.randrange(20, size - 120)
        if k % 2:
            w, h = rng.randrange(60, 100), rng.randrange(6, 12)
        else:
            w, h = rng.randrange(6, 12), rng.randrange(60, 100)
        walls.append(wall(x, y, x + w, y + h, 0, rng.choice((30, 60, 150))))
    return out + materials([(3, box(0, 0, size - 1, size - 1))]) + sight([0], walls)


# ---- Path graph ------------------------------------------------------------------
# A node: dict(places=[per size class], pos=(x, y), e1=(x, y), e2=(x, y), mask, links=[link index]).
# A link: dict(target=(layer, area, obstacle, node), source=..., cost, mask, configs=[config index per size]).
# A configuration: None (marker 255) or (entry places, [(from place, to place), ...]).

def graph(sizes, layers, links, configs, bad=None):
    """layers: per layer, per area, per obstacle, the node dicts. bad: optional overrides of counts."""
    bad = bad or {}
    out = struct.pack('<H', len(sizes)) + b''.join(struct.pack('<ff', x, y) for x, y in sizes)
    out += struct.pack('<H', bad.get('layers', len(layers)))
    for areas in layers:
        out += struct.pack('<H', len(areas))
        for obstacles in areas:
            out += struct.pack('<H', len(obstacles))
            for nodes in obstacles:
                out += struct.pack('<H', len(nodes))
                for n in nodes:
                    places = n['places']
                    out += struct.pack('<H', bad.get('node_sizes', len(places))) + bytes(places)
                    out += struct.pack('<hhhhhh', *n['pos'], *n['e2'], *n['e1'])
                    out += struct.pack('<I', n.get('mask', 0)) + u16list(n['links'])
    out += struct.pack('<H', len(links))
    for k in links:
        out += struct.pack('<HHHH', *k['target']) + struct.pack('<HHHH', *k['source'])
        out += struct.pack('<fI', k['cost'], k.get('mask', 0)) + u16list(k['configs'])
    out += struct.pack('<H', len(configs))
    for c in configs:
        if c is None:
            out += struct.pack('<B', 255)
            continue
        entry, pairs = c
        out += struct.pack('<BB', 0, entry)
        out += struct.pack('<H', len(pairs)) + bytes(p for p, _ in pairs)
        out += struct.pack('<H', bad.get('to_count', len(pairs))) + bytes(q for _, q in pairs)
    return out


# Corners of a box obstacle in ring order TL, BL, BR, TR (the outside lies on
# the left of each edge walked in that order, y downwards); the places free
# around each corner and the edge directions met there.
BOX_CORNER_PLACES = [1 | 2 | 8, 1 | 4 | 8, 2 | 4 | 8, 1 | 2 | 4]
BOX_EDGES = [((0, 1), (-1, 0)), ((1, 0), (0, 1)), ((0, -1), (1, 0)), ((-1, 0), (0, -1))]
# Along each edge of the ring: (from corner, to corner, leaving place, arriving place).
BOX_RING = [(0, 3, 2, 1), (3, 0, 1, 2), (3, 2, 4, 2), (2, 3, 2, 4),
            (2, 1, 8, 4), (1, 2, 4, 8), (1, 0, 1, 8), (0, 1, 8, 1)]


def box_corners(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


class GraphBuilder:
    """Nodes at the corners of box obstacles, links along each ring and, when asked,
    between the corners of different obstacles of an area."""

    def __init__(self, sizes):
        self.sizes = sizes
        self.layers = []
        self.links = []
        self.configs = []

    def config(self, entry, pairs):
        self.configs.append((entry, pairs))
        return len(self.configs) - 1

    def none_config(self):
        self.configs.append(None)
        return len(self.configs) - 1

    def add_area(self, layer, boxes, masks=None):
        while len(self.layers) <= layer:
            self.layers.append([])
        obstacles = []
        for i, b in enumerate(boxes):
            nodes = []
            for c, pos in enumerate(box_corners(*b)):
                e1, e2 = BOX_EDGES[c]
                nodes.append(dict(places=[BOX_CORNER_PLACES[c]] * len(self.sizes), pos=pos, e1=e1, e2=e2,
                                  mask=(masks or {}).get((i, c), 0), links=[]))
            obstacles.append(nodes)
        self.layers[layer].append(obstacles)
        return len(self.layers[layer]) - 1

    def node(self, ref):
        layer, area, obstacle, index = ref
        return self.layers[layer][area][obstacle][index]

    def link(self, source, target, cost, configs, mask=0):
        self.links.append(dict(target=target, source=source, cost=cost, mask=mask, configs=configs))
        self.node(source)['links'].append(len(self.links) - 1)

    def ring(self, layer, area, factor=1.0, mask=0):
        for o, nodes in enumerate(self.layers[layer][area]):
            for a, b, leave, arrive in BOX_RING:
                pa, pb = nodes[a]['pos'], nodes[b]['pos']
                cost = math.hypot(pb[0] - pa[0], pb[1] - pa[1]) * factor
                c = self.config(arrive, [(leave, arrive)])
                self.link((layer, area, o, a), (layer, area, o, b), cost, [c] * len(self.sizes), mask)

    def cross(self, layer, area, factor=lambda: 1.0, mask=0):
        obstacles = self.layers[layer][area]
        for oa, na in enumerate(obstacles):
            for ob, nb in enumerate(obstacles):
                if oa == ob:
                    continue
                for ia, a in enumerate(na):
                    for ib, b in enumerate(nb):
                        pa, pb = a['pos'], b['pos']
                        cost = math.hypot(pb[0] - pa[0], pb[1] - pa[1]) * factor()
                        entry = b['places'][0]
                        pairs = [(p, q) for p in (1, 2, 4, 8) if a['places'][0] & p
                                 for q in (1, 2, 4, 8) if entry & q]
                        c = self.config(entry, pairs)
                        self.link((layer, area, oa, ia), (layer, area, ob, ib), cost, [c] * len(self.sizes), mask)

    def bytes(self, bad=None):
        return graph(self.sizes, self.layers, self.links, self.configs, bad)


SQUARE = (400, 400, 600, 600)
# The area reaches past the 16 x 16 cells, so that its own walls lie off the map.
AREA = box(-256, -256, 1279, 1279)


def square_level(walls=True):
    """16 x 16 cells: one area with one square obstacle; the area's walls are a fence
    from (800, 0) to (800, 300)."""
    g = GraphBuilder([(10.0, 8.0)])
    g.add_area(0, [SQUARE])
    g.ring(0, 0)
    segments = [(800, 0, 800, 300)] if walls else []
    return move([[(0, 1, AREA, segments, [(0, box(*SQUARE))])]], g.bytes())


def two_level():
    """Two layers: layer 0 an area with two obstacles (the second's nodes and links on
    switch 0's second setting), layer 1 an area with one obstacle."""
    g = GraphBuilder([(10.0, 8.0), (20.0, 16.0)])
    g.add_area(0, [(200, 200, 300, 300), (600, 200, 700, 300)], masks={(1, c): 0x2 for c in range(4)})
    g.ring(0, 0)
    g.cross(0, 0, mask=0x2)
    g.add_area(1, [(100, 100, 200, 200)])
    g.ring(1, 0)
    # The second size class cannot use the first link.
    g.links[0]['configs'][1] = g.none_config()
    layers = [[(0, 1, AREA, [], [(0x1, box(200, 200, 300, 300)), (0x2, box(600, 200, 700, 300))])],
              [(0, 1, AREA, [], [(0, box(100, 100, 200, 200))])]]
    return move(layers, g.bytes())


def random_level(seed, below):
    """Seeded boxes in one area, links all around; with below, some links cost less than
    their corners' distance. A wall at x = 1000 hides the strip beyond it from every corner."""
    rng = random.Random(seed)
    boxes = []
    while len(boxes) < 6:
        x, y = rng.randrange(80, 880), rng.randrange(80, 880)
        b = (x, y, x + rng.randrange(30, 100), y + rng.randrange(30, 100))
        if all(b[2] + 40 < o[0] or o[2] + 40 < b[0] or b[3] + 40 < o[1] or o[3] + 40 < b[1] for o in boxes):
            boxes.append(b)
    g = GraphBuilder([(6.0, 5.0)])
    g.add_area(0, boxes)
    g.ring(0, 0)
    g.cross(0, 0, factor=(lambda: rng.choice([0.7, 1.0, 1.3])) if below else (lambda: rng.choice([1.0, 1.2])))
    return move([[(0, 1, AREA, [(1000, -256, 1000, 1279)], [(0, box(*b)) for b in boxes])]], g.bytes())


def draw_level():
    """The graph overlay's level: the square obstacle and a small box east of it, their
    rings, and one link between them on switch 0's second setting (mask 0x2) that the
    second size class cannot use: from the square's top-right corner at place 2 to the
    small box's top-left corner at place 1."""
    small = (700, 420, 760, 480)
    g = GraphBuilder([(10.0, 8.0), (20.0, 16.0)])
    g.add_area(0, [SQUARE, small])
    g.ring(0, 0)
    g.link((0, 0, 0, 3), (0, 0, 1, 0), math.hypot(100, 20), [g.config(1, [(2, 1)]), g.none_config()], mask=0x2)
    return move([[(0, 1, AREA, [], [(0, box(*SQUARE)), (0, box(*small))])]], g.bytes())


def bench_graph_level(side, seed):
    """side x side jittered boxes over 2048 x 2048 units (32 x 32 cells); each corner linked
    along its ring and to its 6 nearest corners of other boxes, at their distance."""
    rng = random.Random(seed)
    step = 1920 // side
    boxes = []
    for row in range(side):
        for column in range(side):
            w, h = rng.randrange(step // 4, step // 2), rng.randrange(step // 4, step // 2)
            x = 64 + column * step + rng.randrange(0, step - w - 20)
            y = 64 + row * step + rng.randrange(0, step - h - 20)
            boxes.append((x, y, x + w, y + h))
    g = GraphBuilder([(6.0, 5.0)])
    g.add_area(0, boxes)
    g.ring(0, 0)
    corners = [(o, i, n['pos']) for o, nodes in enumerate(g.layers[0][0]) for i, n in enumerate(nodes)]
    for o, i, (x, y) in corners:
        near = sorted((math.hypot(q[0] - x, q[1] - y), ob, ib) for ob, ib, q in corners if ob != o)[:6]
        a = g.node((0, 0, o, i))
        for d, ob, ib in near:
            b = g.node((0, 0, ob, ib))
            entry = b['places'][0]
            pairs = [(p, q) for p in (1, 2, 4, 8) if a['places'][0] & p for q in (1, 2, 4, 8) if entry & q]
            g.link((0, 0, o, i), (0, 0, ob, ib), d, [g.config(entry, pairs)])
    area = box(-256, -256, 2303, 2303)
    return move([[(0, 1, area, [], [(0, box(*b)) for b in boxes])]], g.bytes())


def graph_files():
    files = {
        'graph_square.qdp': square_level(),
        'graph_square_nowalls.qdp': square_level(walls=False),
        'graph_two.qdp': two_level(),
        'graph_draw.qdp': draw_level(),
    }
    for seed in range(8):
        files['graph_random_%d.qdp' % seed] = random_level(seed, False)
        files['graph_random_below_%d.qdp' % seed] = random_level(100 + seed, True)
    # Bad graphs: each is fatal for the reader.
    g = GraphBuilder([(10.0, 8.0)])
    g.add_area(0, [SQUARE])
    g.ring(0, 0)
    area = [[(0, 1, AREA, [], [(0, box(*SQUARE))])]]
    good = g.bytes()
    files['graph_bad_layers.qdp'] = move(area, g.bytes({'layers': 2}))
    files['graph_bad_node_sizes.qdp'] = move(area, g.bytes({'node_sizes': 2}))
    files['graph_bad_to_count.qdp'] = move(area, g.bytes({'to_count': 3}))
    files['graph_bad_truncated.qdp'] = move(area, good[:len(good) // 2])
    g.links[0]['target'] = (0, 0, 1, 0)
    files['graph_bad_link_node.qdp'] = move(area, g.bytes())
    g.links[0]['target'] = (0, 0, 0, 3)
    g.links[0]['configs'] = [len(g.configs)]
    files['graph_bad_link_config.qdp'] = move(area, g.bytes())
    g.links[0]['configs'] = [0]
    g.node((0, 0, 0, 0))['links'].append(len(g.links))
    files['graph_bad_node_link.qdp'] = move(area, g.bytes())
    g.node((0, 0, 0, 0))['links'].pop()
    # Costs that are no length: below zero, and not a number.
    g.links[1]['cost'] = -0.5
    files['graph_bad_cost.qdp'] = move(area, g.bytes())
    g.links[1]['cost'] = float('nan')
    files['graph_bad_cost_nan.qdp'] = move(area, g.bytes())
    return files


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
    elif len(sys.argv) > 2 and sys.argv[2] == 'perception':
        files = {'perception.qdp': perception_level(random.Random(4040))}
    elif len(sys.argv) > 2 and sys.argv[2] == 'graph':
        files = graph_files()
    elif len(sys.argv) > 2 and sys.argv[2] == 'graph_bench':
        files = {'graph_bench_%d.qdp' % (4 * side * side): bench_graph_level(side, side) for side in (2, 4, 8, 16)}
    else:
        files.update(bad_files())
        files.update(ai_point_files())
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
