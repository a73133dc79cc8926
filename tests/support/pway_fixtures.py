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
from level_writer import box, buildings, chunk, door, move  # noqa: E402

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
