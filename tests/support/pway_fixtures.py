"""Patrol path fixtures, written into the folder argv[1].

The mission chunk "PWAY" version 2 and the stand-alone "Hunk Ways" stream,
packed field by field with struct: per path a u16 waypoint count, per
waypoint i16 x, i16 y, u16 sector index, u16 layer, u8 has-script, u16 n and
n data bytes. The level they stand on comes from level_writer's records;
the saves are the guide's and the cursor's sections as the game lays them
out (16-byte MD5 class tags, little-endian fields).

Files:
  paths.qdp               the level: layer 0 (sector 0) with an obstacle over (700, 700)
                          to (760, 760) (sector 1); layer 1 (sector 2);
                          a building with doors of type 1 (inner side (200, 640) and
                          (400, 640)) and of type 0 (inner side (300, 640))
  walled.qdp              the same level with a ground material, sight obstacles and
                          cover points (see WALLS, COVERS)
  good.qdm                three paths (see GOOD)
  scripted.qdm            one path whose second waypoint names the script class "Post"
  unknown_script.qdm      a waypoint naming the class "Nowhere"
  bad_*.qdm               one damaged record each (see BAD)
  hunk.ways, hunk_v2.ways the stand-alone stream, version 1 and 2
  bench.qdm               with argv[2] 'bench' only: 200 paths of 50 waypoints
  *.sav                   cursor and guide sections (see saves())
"""
import hashlib
import os
import random
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_writer import ai, box, buildings, chunk, cover_points, door, materials, move, sight, wall  # noqa: E402

# ---- The level --------------------------------------------------------------------


def level():
    layers = [
        [(0, 1, box(0, 0, 1000, 1000), [(500, 0, 500, 400)], [(0, box(700, 700, 760, 760))])],
        [(0, 1, box(0, 0, 1000, 1000), [], [])],
    ]
    doors = [
        door(1, box(180, 580, 220, 620), (200, 560, 0, 0), (200, 640, 0, 0), (200, 600)),
        door(0, box(280, 580, 320, 620), (300, 560, 0, 0), (300, 640, 0, 0), (300, 600)),
        door(1, box(380, 580, 420, 620), (400, 560, 0, 0), (400, 640, 0, 0), (400, 600)),
    ]
    return move(layers) + buildings([(0, doors)])


# ---- The walled level ------------------------------------------------------------------
# The soldiers' fights against a target standing at (300, 300): a cover point
# is good when a sight obstacle hides the target from 50 above it while its
# ground spot still sees the target's eyes (45 up). An overhang (20 to 200
# up) 10 towards the target does both; a full wall hides both.

TARGET = (300, 300)


def beside(x, y, bottom, towards=TARGET):
    dx, dy = towards[0] - x, towards[1] - y
    n = (dx * dx + dy * dy) ** 0.5
    cx, cy = x + 10 * dx / n, y + 10 * dy / n
    return wall(cx - 5, cy - 5, cx + 5, cy + 5, bottom, 200)


COVERS = [
    (160, 330),  # 0 open ground
    (160, 270),  # 1 behind a full wall
    (150, 350),  # 2 good, the nearest
    (340, 300),  # 3 good, beyond the target
    (150, 160),  # 4 good
    (200, 390),  # 5 good
    (150, 100),  # 6 good
]

WALLS = [beside(160, 270, 0)] + [beside(x, y, 20) for x, y in COVERS[2:]] + [
    # A grenade landing at about (597, 476): walls 30 east and 30 south of it.
    wall(627, 400, 632, 560, 0, 200),
    wall(540, 505, 700, 510, 0, 200),
]


def walled_level():
    return (level() + materials([(3, box(0, 0, 1000, 1000))]) + sight([0], WALLS) +
            ai([cover_points([(x, y, 0, 0) for x, y in COVERS])]))


# ---- Records ------------------------------------------------------------------------


def waypoint(x, y, sector=0, layer=0, script=False, data=b''):
    return struct.pack('<hhHHBH', x, y, sector, layer, 1 if script else 0, len(data)) + data


def path(waypoints):
    return struct.pack('<H', len(waypoints)) + b''.join(waypoints)


def paths_payload(paths):
    return struct.pack('<H', len(paths)) + b''.join(path(p) for p in paths)


def pway(paths, version=2):
    return chunk('PWAY', version, paths_payload(paths))


def hunk(paths, version=1):
    return struct.pack('<I', version) + paths_payload(paths)


GOOD = [
    # 0: three waypoints on layer 0; the second carries macro code.
    [waypoint(100, 450), waypoint(900, 450, data=b'\x01\x02\x03'), waypoint(900, 900)],
    # 1: one waypoint on layer 1.
    [waypoint(-5, 70, sector=2, layer=1)],
    # 2: two waypoints, the first 5 units off a type 1 door's inner side.
    [waypoint(205, 645), waypoint(300, 640)],
]


def bad_files():
    """(name, bytes): each a "PWAY" chunk with one fault."""
    one = waypoint(10, 10)
    return {
        # Fewer bytes than a path count, a waypoint count or a data length need.
        'bad_paths.qdm': chunk('PWAY', 2, struct.pack('<H', 40) + path([one])),
        'bad_waypoints.qdm': chunk('PWAY', 2, struct.pack('<HH', 1, 9) + one * 2),
        'bad_data.qdm': chunk('PWAY', 2, struct.pack('<HH', 1, 1) + struct.pack('<hhHHBH', 1, 1, 0, 0, 0, 30) + b'abc'),
        # A sector the grid does not hold, a layer above the top layer.
        'bad_sector.qdm': pway([[waypoint(10, 10, sector=400)]]),
        'bad_layer.qdm': pway([[waypoint(10, 10, layer=3)]]),
        # The chunk ends inside the path count (every later field is counted first).
        'bad_cut.qdm': chunk('PWAY', 2, b'\x01'),
        # Another version.
        'bad_version.qdm': pway([[one]], version=3),
        # One byte the paths do not account for.
        'bad_size.qdm': chunk('PWAY', 2, paths_payload([[one]]) + b'\x00'),
    }


# ---- Saves --------------------------------------------------------------------------


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


CURSOR_TAG = tag('RZPath::SerializeStatus')


def cursor(current, previous, forward, number, entries=(), count=None):
    """entries: (x, y, sector id or None, layer, direction, distance)."""
    out = CURSOR_TAG + struct.pack('<BBBi', current & 0xFF, previous & 0xFF, forward, number)
    out += struct.pack('<I', len(entries) if count is None else count)
    for x, y, sector, layer, direction, distance in entries:
        out += struct.pack('<ffIHIH', x, y, 0xFFFFFFFF if sector is None else sector, layer, direction, distance)
    return out


def guide(waypoints, members=None):
    """members: the bytes each waypoint's script members add, or None."""
    out = tag('RZHikingGuide')
    for i in range(waypoints):
        out += tag('RZWayPoint')
        if members is not None:
            out += members[i]
    return out


def saves():
    entries = [(100.0, 450.0, 0, 0, 4, 0), (130.5, 450.0, 0, 0, 4, 30), (160.0, 451.0, None, 1, 15, 59)]
    return {
        'cursor_good.sav': cursor(2, 1, 0, 0, entries),
        'cursor_none.sav': cursor(0, 0, 1, -1),
        # Index 300 keeps its low byte (44) on a path of 50 waypoints.
        'cursor_300.sav': cursor(300, 299, 1, 3),
        'cursor_unknown_path.sav': cursor(0, 0, 1, 7),
        'cursor_minus_two.sav': cursor(0, 0, 1, -2),
        'cursor_index_outside.sav': cursor(3, 1, 1, 0),
        'cursor_previous_outside.sav': cursor(1, 5, 1, 0),
        'cursor_history_count.sav': cursor(0, 0, 1, 0, entries, count=4),
        'cursor_direction.sav': cursor(0, 0, 1, 0, [(1.0, 2.0, 0, 0, 16, 0)]),
        # Cut inside the path number.
        'cursor_cut.sav': cursor(2, 1, 0, 0, entries)[:21],
        'cursor_bad_tag.sav': tag('RZPath') + cursor(0, 0, 1, -1)[16:],
        'guide_good.sav': guide(6),
        # scripted.qdm with scripts on: the second waypoint's member (7, set by "Initialize").
        'guide_scripted.sav': guide(3, [b'', struct.pack('<i', 7), b'']),
        'guide_bad_tag.sav': tag('RZHikingGuide') + tag('RZWaypoint') + tag('RZWayPoint') * 5,
        'guide_cut.sav': guide(6)[:-1],
    }


def bench_paths(rng):
    return [[waypoint(rng.randrange(0, 1000), rng.randrange(0, 1000), data=bytes(rng.randrange(0, 6)))
             for _ in range(50)] for _ in range(200)]


def main(folder):
    files = {
        'paths.qdp': level(),
        'walled.qdp': walled_level(),
        'good.qdm': pway(GOOD),
        'scripted.qdm': pway([[waypoint(100, 100), waypoint(200, 100, script=True, data=b'Post'), waypoint(300, 100)]]),
        'unknown_script.qdm': pway([[waypoint(100, 100, script=True, data=b'Nowhere')]]),
        'hunk.ways': hunk(GOOD),
        'hunk_v2.ways': hunk(GOOD, version=2),
        # Path 3 of 50 waypoints, for the cursor's low byte.
        'long.qdm': pway(GOOD + [[waypoint(10 * i, 20) for i in range(50)]]),
    }
    files.update(bad_files())
    files.update(saves())
    if len(sys.argv) > 2 and sys.argv[2] == 'bench':
        files = {'paths.qdp': level(), 'bench.qdm': pway(bench_paths(random.Random(4747)))}
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])


# ---- Waypoint macros (the brain's duty tests) ---------------------------------------


def macro(directions):
    """directions: [(direction flag, [(weight, command bytes), ...]), ...]; each
    direction entry points at an alternatives block of its own, each block's
    command lists follow it."""
    header = 2 + 3 * len(directions)
    out_header = struct.pack('<H', len(directions))
    blocks = b''
    for flag, alternatives in directions:
        offset = header + len(blocks)
        out_header += struct.pack('<BH', flag, offset)
        lists_at = offset + 2 + 3 * len(alternatives)
        entries = b''
        lists = b''
        for weight, commands in alternatives:
            entries += struct.pack('<BH', weight, lists_at + len(lists))
            lists += struct.pack('<H', len(commands)) + commands
        blocks += struct.pack('<H', len(alternatives)) + entries + lists
    return out_header + blocks


def one(commands, weight=100):
    return macro([(0, [(weight, commands)])])


def op(code, operand=None):
    return bytes([code]) + (b'' if operand is None else struct.pack('<H', operand))


# One waypoint per case of the "ops" path, 30 apart on y = 400.
OPS = [
    op(0) + op(17),          # 0 reverse, end
    op(1),                   # 1 skip a waypoint
    op(2, 0),                # 2 go on from waypoint 0
    op(2, 3),                # 3 its own index
    op(3, 4) + op(17),       # 4 turn to sector 4
    op(4, 25) + op(17),      # 5 wait 25 frames
    op(5), op(6),            # 6, 7 CheckFor
    op(7),                   # 8 post here
    op(8, 1),                # 9 take path 1
    op(9) + op(17),          # 10 run
    op(10) + op(17),         # 11 walk
    op(11), op(12),          # 12, 13 LookLeft, LookRight
    op(13, 77),              # 14 animation 77
    op(14),                  # 15 wait in the queue
    op(15), op(16),          # 16, 17 PatrolDirection, PatrolStart
    op(17),                  # 18 end
    op(18),                  # 19 posture command
    op(19) + op(17),         # 20 flag 0x2000 on
    op(20) + op(17),         # 21 flag 0x2000 off
    op(21),                  # 22 above 20
    op(2, 40),               # 23 a waypoint the path does not have
]


def ops_path():
    wps = [waypoint(60 + 30 * i, 400, data=one(c)) for i, c in enumerate(OPS)]
    # 24: the turn's operand cut off by the end of the data.
    wps.append(waypoint(60 + 30 * len(wps), 400, data=one(op(3, 4))[:-2]))
    # 25: a list longer than the data.
    cut = bytearray(one(op(9) + op(9)))
    cut[-4] = 40
    wps.append(waypoint(60 + 30 * len(wps), 400, data=bytes(cut)))
    # 26: an alternatives block outside the data.
    wps.append(waypoint(60 + 30 * len(wps), 400, data=struct.pack('<HBH', 1, 0, 300)))
    return wps


MACROS = [
    # 0: weights 30 and 40 between two plain waypoints.
    [waypoint(100, 200), waypoint(300, 200, data=macro([(0, [(30, op(4, 5)), (40, op(3, 8))])])),
     waypoint(500, 200)],
    # 1: a lone waypoint whose macro ends at once.
    [waypoint(300, 300, data=one(op(17)))],
    # 2: one case of each opcode per waypoint (see OPS).
    ops_path(),
    # 3: a waypoint whose macro depends on the walking direction.
    [waypoint(100, 500), waypoint(300, 500, data=macro([(2, [(100, op(4, 11))]), (1, [(100, op(4, 22))])])),
     waypoint(500, 500)],
    # 4: half the draws stop (after skipping the flag commands), half pass through.
    [waypoint(100, 100), waypoint(300, 100, data=macro([(0, [(50, op(9) + op(19) + op(4, 10)), (50, op(9) + op(17))])])),
     waypoint(500, 100)],
    # 5: three plain waypoints across the level.
    [waypoint(100, 850), waypoint(400, 850), waypoint(800, 850)],
    # 6: a lone plain waypoint.
    [waypoint(500, 900)],
    # 7: a scripted waypoint between two plain ones.
    [waypoint(100, 950), waypoint(300, 950, script=True, data=b'Post\x00'), waypoint(500, 950)],
    # 8: only a direction the NPC never walks first.
    [waypoint(100, 150), waypoint(300, 150, data=macro([(2, [(100, op(4, 5))])])), waypoint(500, 150)],
]


def write_macros(folder):
    with open(os.path.join(folder, 'macros.qdm'), 'wb') as out:
        out.write(pway(MACROS))


if __name__ == '__main__' and not (len(sys.argv) > 2 and sys.argv[2] == 'bench'):
    write_macros(sys.argv[1])
