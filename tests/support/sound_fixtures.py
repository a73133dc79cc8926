"""Sound fixtures: "FXBK" banks, level chunks "SND ", sound option records,
samples made by ffmpeg, and single-precision references of the sound
geometry.

Independent of the engine's readers: every field is packed here with struct,
section tags come from hashlib, and the geometry is recomputed step by step
with each result rounded to a 32-bit float.

Usage:
  sound_fixtures.py tone PATH SECONDS_OR_FRAMES RATE CHANNELS FREQUENCY
      an Ogg Vorbis tone; a count ending in 'f' is a number of frames
  sound_fixtures.py geometry PATH
      the geometry cases, one line each (see geometry_cases)
"""
import hashlib
import math
import struct
import subprocess
import sys


# ---- Banks ---------------------------------------------------------------

def bank(records, magic=b'FXBK', items=None):
    """records: dicts {kind, id, weight, variants: [names]} for kinds 0 and 1,
    {kind: 2, id, name} for single samples, {kind, id} for any other kind.
    items: the header's count; by default every record plus the variants of
    kinds 0 and 1."""
    parts = []
    count = 0
    for r in records:
        kind = r['kind']
        parts.append(struct.pack('<IIH', kind, r['id'], 0))
        count += 1
        if kind in (0, 1):
            variants = r['variants']
            parts.append(struct.pack('<HI', r.get('weight', 0), r.get('count', len(variants))))
            for name in variants:
                parts.append(struct.pack('<IIHH', 0xAAAAAAAA, 0x55555555, 0x1234, len(name)) + name)
            count += len(variants)
        elif kind == 2:
            parts.append(struct.pack('<H', len(r['name'])) + r['name'])
    if items is None:
        items = count
    return magic + struct.pack('<III', 0, 0, items) + b''.join(parts)


# ---- Level chunk "SND " --------------------------------------------------

def sound_source(sample, active=1, kind=1, delays=(0, 0, 0), glob=0, near=0, far=0, points=(),
                 near_percent=100, far_percent=0, noise=0, altitude=1, point_count=None):
    out = struct.pack('<IBB', sample, active, kind)
    if kind == 2:
        out += struct.pack('<HHH', *delays)
    out += struct.pack('<B', glob)
    if glob == 0:
        out += struct.pack('<HHH', near, far, len(points) if point_count is None else point_count)
        out += b''.join(struct.pack('<hh', x, y) for x, y in points)
        out += struct.pack('<HHH', near_percent, far_percent, noise)
    out += struct.pack('<B', altitude) + struct.pack('<I', 0xDEADBEEF)
    return out


def sound_chunk(sources, version=1, count=None, tag=b'SND '):
    payload = struct.pack('<H', len(sources) if count is None else count) + b''.join(sources)
    return tag + struct.pack('<II', 4 + len(payload), version) + payload


# ---- Sound options -------------------------------------------------------

def sound_config(three_d, second, dialogue, speech, effects, music, fifth):
    return hashlib.md5(b'RZSoundConfig').digest() + struct.pack('<BBHHHHH', three_d, second, dialogue, speech,
                                                                effects, music, fifth)


# ---- Samples -------------------------------------------------------------

def tone(path, length, rate, channels, frequency):
    """An Ogg Vorbis sine tone of a length in seconds, or in frames when the
    length ends in 'f'."""
    length = str(length)
    if length.endswith('f'):
        source = 'sine=frequency=%s:sample_rate=%s' % (frequency, rate)
        trim = ['-af', 'atrim=end_sample=%s' % length[:-1]]
    else:
        source = 'sine=frequency=%s:sample_rate=%s:duration=%s' % (frequency, rate, length)
        trim = []
    subprocess.run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', source] + trim +
                   ['-ac', str(channels), '-c:a', 'libvorbis', '-f', 'ogg', path], check=True)


# ---- Geometry references -------------------------------------------------

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


SCALE = f32(1.2207745)
THRESHOLD = f32(0.01)
TO_FACTOR = f32(0.003921569)


def volume_for_distance(d, far, far_volume, near, near_volume):
    if d > far:
        return far_volume
    if d <= near:
        return near_volume
    t = f32(f32(d - near) / f32(far - near))
    return f32(f32(t * f32(far_volume - near_volume)) + near_volume)


def distance(dx, dy):
    dy = f32(dy * SCALE)
    return f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy))))


def effect_volume(kind, dx, dy, factor):
    """A request of type kind at (dx, dy) from the listen point: the factor,
    or None when it is not heard."""
    far = 640.0 if kind == 5 else 800.0
    v = f32(volume_for_distance(distance(dx, dy), far, 0.0, 240.0, 1.0) * 0.5)
    if kind in (2, 3, 4, 5):
        v = f32(v * factor)
    return v if v >= THRESHOLD else None


def mixer_volume(f):
    return 0 if f < f32(0.02) else int(f32(255.0 * f))


def geometry_cases():
    """Lines of: 'effect' kind dx dy factor expected-bits-or-none mixer
    and 'distance' dx dy expected-bits."""
    lines = []
    for kind, dx, dy, factor in [(2, 240, 0, 1.0), (2, 0, 0, 1.0), (2, 520, 0, 1.0), (2, 800, 0, 1.0),
                                 (2, 799, 0, 1.0), (2, 300, 100, f32(7 / 9.0)), (3, 0, 200, 1.0),
                                 (4, 100, 100, f32(4 / 9.0)), (5, 640, 0, 1.0), (5, 0, 0, f32(5 / 9.0)),
                                 (5, 400, 0, 1.0), (2, 0, 0, 0.0), (8, 300, 0, 1.0), (2, -700, 30, f32(1 / 9.0)),
                                 (2, 790, 0, 1.0)]:
        f = f32(factor)
        v = effect_volume(kind, dx, dy, f)
        lines.append('effect %d %r %r %d %s %d' % (kind, float(dx), float(dy), bits(f),
                                                    'none' if v is None else str(bits(v)),
                                                    0 if v is None else mixer_volume(v)))
    for dx, dy in [(0, 200), (3, 4), (150, -90)]:
        lines.append('distance %r %r %d' % (float(dx), float(dy), bits(distance(dx, dy))))
    # A positional source: near and far distances, stored volumes, altitude,
    # effects factor, listen point, points; the expected factor or none.
    sources = [
        (100, 500, 255, 0, 1, 1.0, (0, 0), [(300, 0)]),
        (100, 500, 255, 25, 0, 1.0, (0, 0), [(-200, 100), (200, 100)]),
        (100, 500, 255, 0, 3, f32(2 / 9.0), (10, 20), [(0, 0), (0, 0), (400, 0)]),
        (50, 50, 127, 127, 1, 1.0, (0, 0), [(1000, 1000)]),
        (0, 0, 0, 0, 1, 1.0, (0, 0), [(0, 0)]),
        (100, 500, 255, 0, 7, 1.0, (0, 0), [(0, 0)]),
        (100, 900, 200, 10, 2, 1.0, (500, 500), [(0, 0), (1000, 0), (1000, 1000)]),
    ]
    for near, far, near_volume, far_volume, altitude, factor, listen, points in sources:
        d = source_distance(listen, points)
        v = volume_for_distance(d, float(far), f32(far_volume * TO_FACTOR), float(near),
                                f32(near_volume * TO_FACTOR))
        v = f32(v * (1.0 if altitude in (1, 3) else 0.5 if altitude in (0, 2) else 0.0))
        v = f32(v * f32(factor))
        lines.append('source %d %d %d %d %d %d %r %r %s %d %s' % (
            near, far, near_volume, far_volume, altitude, bits(f32(factor)), float(listen[0]), float(listen[1]),
            ' '.join('%d,%d' % p for p in points), bits(d), 'none' if v < THRESHOLD else str(bits(v))))
    return lines


def source_distance(listen, points):
    """The nearest distance to the points and to the perpendicular feet on
    the segments, after the y scaling; equal points make no segment."""
    rel = [(f32(x - listen[0]), f32(f32(y - listen[1]) * SCALE)) for x, y in points]
    best = f32(1000000.0)
    for x, y in rel:
        best = min(best, f32(math.sqrt(f32(f32(x * x) + f32(y * y)))))
    for (ax, ay), (bx, by) in zip(rel, rel[1:]):
        if (ax, ay) == (bx, by):
            continue
        # The foot of the perpendicular from the origin, on the segment only.
        ux, uy = f32(bx - ax), f32(by - ay)
        t = -(ax * ux + ay * uy) / (ux * ux + uy * uy)
        if 0.0 <= t <= 1.0:
            fx, fy = ax + t * ux, ay + t * uy
            best = min(best, f32(math.hypot(fx, fy)))
    return best


def main(argv):
    if argv[1] == 'tone':
        tone(argv[2], argv[3], argv[4], argv[5], argv[6])
    elif argv[1] == 'geometry':
        with open(argv[2], 'w') as out:
            out.write('\n'.join(geometry_cases()) + '\n')
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
