"""Test-only writer of the old-movie effect's saved section and of a film-border
resource file, independent of the engine's reader.

Usage:
  python3 movie_fixtures.py sections DIR             saved sections in DIR: level_77.bin and
                                                    level_180.bin (the 16-byte MD5 tag of "RZMovieEffect"
                                                    and the level as a byte), other_tag.bin (level 5
                                                    under the tag of "RZGroundMark")
  python3 movie_fixtures.py border OUT W H            an "SRES" file holding picture 348, W x H, each
                                                    pixel of row r being 0x0100 + r
"""
import hashlib
import os
import struct
import sys


def section(level, tag='RZMovieEffect'):
    return hashlib.md5(tag.encode('ascii')).digest() + struct.pack('<B', level)


def border(out, w, h):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import sres_writer
    pixels = [0x0100 + r for r in range(h) for _ in range(w)]
    records = [{'type': 'PIC ', 'id': 348, 'pictures': [[w, h, pixels]]}]
    with open(out, 'wb') as f:
        f.write(b'SRES' + struct.pack('<II', 256, len(records)) + b''.join(sres_writer.record(r) for r in records))


def main():
    cmd, out = sys.argv[1], sys.argv[2]
    if cmd == 'sections':
        files = {'level_77.bin': section(77), 'level_180.bin': section(180),
                 'other_tag.bin': section(5, 'RZGroundMark')}
        for name, data in files.items():
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)
    elif cmd == 'border':
        border(out, int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit('unknown command ' + cmd)


if __name__ == '__main__':
    main()
