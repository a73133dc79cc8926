"""Sound sections of a save game: the engine's section with its listen
point, music state, level sound sources and pending sounds.

Independent of the engine's writer: every field is packed here with struct
and the section tags come from hashlib.

Usage:
  sound_save_fixtures.py FOLDER
      writes the cases of sound_save_cases() into FOLDER, one file each
"""
import hashlib
import os
import struct
import sys


def tag(name):
    return hashlib.md5(name.encode()).digest()


NONE = 0xFFFFFFFF


def source(kind=1, altitude=1, sample=7, glob=0, near=100, far=500, noise=0, near_volume=255, far_volume=0,
           delays=(0, 0), steps=1, countdown=0, active=1, points=((100.0, 200.0),), point_count=None):
    out = tag('RZSoundSource') + struct.pack('<BBIBHHHHHHHHHBBBH', kind, altitude, sample, glob, near, far, noise,
                                             near_volume, far_volume, delays[0], delays[1], steps, countdown,
                                             active, active, 0,
                                             len(points) if point_count is None else point_count)
    return out + b''.join(struct.pack('<ff', x, y) for x, y in points)


def manager(slots, count=None):
    """slots: None for an empty slot, else (stored index, source bytes, sample id)."""
    out = tag('RZSoundSourceManager') + struct.pack('<H', len(slots) if count is None else count)
    for slot in slots:
        if slot is None:
            out += struct.pack('<H', 0xFFFF)
        else:
            index, body, sample = slot
            out += struct.pack('<H', index) + body + struct.pack('<I', sample)
    return out


def geometry(x, y, floor):
    return tag('RZSoundGeometry') + struct.pack('<ffI', x, y, floor)


def pending(kind, length, delta, x, y, ident, material=0, variant=0, actor=NONE, source_index=NONE):
    """One pending sound; delta is start - now, modulo 2^32."""
    out = struct.pack('<IIIIffI', kind, length, delta & 0xFFFFFFFF, 0, x, y, ident)
    if kind == 2:
        out += struct.pack('<B', material)
    if kind == 5:
        out += struct.pack('<iI', variant, actor)
    if kind == 1:
        out += struct.pack('<I', source_index)
    return out


def sound(version, mode=0, state=(1, 0, 1), geo=None, music_mode=1, pressures=(0, 0, 0), intro=1, loop_index=0,
          sources=None, pendings=(), pending_count=None):
    """The engine's section as a file of this version writes it."""
    out = b'\x01' + tag('RZSound')
    if version == 5 or version >= 7:
        out += struct.pack('<I', mode)
    out += struct.pack('<BBB', *state)
    out += geometry(0.0, 0.0, 0) if geo is None else geo
    out += struct.pack('<BHIIIBHI', music_mode, 0, pressures[0], pressures[1], pressures[2], intro, loop_index, 0)
    out += manager([]) if sources is None else sources
    if version >= 13:
        out += struct.pack('<I', len(pendings) if pending_count is None else pending_count) + b''.join(pendings)
    return out + b'\x00'


def three_sources():
    """A looping point source, an empty slot and an intermittent polyline."""
    return manager([
        (0, source(kind=1, sample=7, points=((100.0, 200.0),)), 7),
        None,
        (2, source(kind=2, altitude=3, sample=12, glob=0, near=50, far=900, noise=30, near_volume=200,
                   far_volume=10, delays=(10, 20), steps=3, countdown=4, active=0,
                   points=((0.0, 0.0), (640.5, -20.25), (900.0, 300.0))), 12),
    ])


PENDINGS = [
    pending(1, 0xFFFFFFFF, -1200, 100.0, 200.0, 7, source_index=0),
    # Loaded at tick 100 it started at 2^32 - 1100: its end lies across the wrap.
    pending(2, 2400, -1200, 300.5, 410.0, 0x00020003, material=5),
    pending(3, 1000, 0, 10.0, 20.0, 44),
    pending(4, 900, -3, 1.0, 2.0, 0x00020001),
    pending(5, 3000, -500, 640.0, 480.0, 0x00120004, variant=-1, actor=101),
    pending(5, 3200, -80, 0.0, 0.0, 0x00130002, variant=2),
]

CASES = {
    'v13': dict(version=13, mode=3, geo=geometry(512.5, 384.25, 1), music_mode=2, pressures=(5, 200, 17), intro=0,
                pendings=PENDINGS),
    'v12': dict(version=12, mode=3, geo=geometry(10.0, 20.0, 0), music_mode=3, pressures=(0, 0, 256)),
    'v7': dict(version=7, mode=2, geo=geometry(1.0, 2.0, 2), music_mode=1),
    'v6': dict(version=6, geo=geometry(3.0, 4.0, 0), music_mode=1, pressures=(9, 9, 9)),
}


def case(name, **changes):
    """A named case, with fields changed (sources default to three_sources())."""
    fields = dict(CASES[name])
    fields.setdefault('sources', three_sources())
    fields.update(changes)
    return sound(**fields)


def sound_save_cases():
    """name: (version, bytes)."""
    cases = {name: (fields['version'], case(name)) for name, fields in CASES.items()}
    cases['off'] = (13, b'\x00')
    return cases


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__)
    for name, (version, data) in sound_save_cases().items():
        with open(os.path.join(argv[1], '%s_%d.sav' % (name, version)), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv)
