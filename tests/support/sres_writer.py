"""Test-only writer of "SRES" resource files, independent of the engine's reader.

Usage: python3 sres_writer.py OUT.res LAYOUT.json
LAYOUT: {"version": 256, "magic": "SRES", "records": [record, ...]}
record kinds:
  {"type": "PIC ", "id": 5, "flags": 0, "pictures": [[w, h, pixel]]}
  {"type": "PICC", "id": 6, "flags": 0, "pictures": [[w, h, pixel], ...]}
  {"type": "BTTN"/"TOGL"/"NPTF"/"SLID"/"RDO ", "id": 7, "flags": 0, "mask": 5, "pictures": [...]}
  {"type": "CUR ", "id": 8, "cursor_flags": 2, "hot": [3, 4], "frame_length": 2, "pictures": [...]}
  {"type": "TEXT", "id": 9, "strings": ["a", "b"]}   (a string may be {"units": N} for N 'x')
  {"type": "WAVE", "id": 10, "names": ["a.ogg"]}
  {"type": "XXXX", "id": 11, "raw": "hex bytes"}
A picture [w, h, pixel] is a raw 16-bit stream of w*h pixels of one value
([w, h, [pixel, ...]] gives every pixel, row by row);
[w, h, pixel, "zlib"] compresses it with zlib.
"""
import json
import struct
import sys
import zlib


def picture(layout):
    w, h, value = layout[0], layout[1], layout[2]
    if isinstance(value, list):
        data = struct.pack('<%dH' % len(value), *value)
    else:
        data = struct.pack('<H', value) * (w * h)
    compression = 0
    if len(layout) > 3 and layout[3] == 'zlib':
        data = zlib.compress(data)
        compression = 1
    return struct.pack('<HHII', w, h, compression, len(data)) + data


def record(r):
    kind = r['type'].encode()
    out = kind + struct.pack('<i', r['id'])
    if 'raw' in r:
        return out + bytes.fromhex(r['raw'])
    if r['type'] in ('PIC ',):
        return out + struct.pack('<I', r.get('flags', 0)) + picture(r['pictures'][0])
    if r['type'] == 'PICC':
        pics = r['pictures']
        return out + struct.pack('<II', r.get('flags', 0), len(pics)) + b''.join(picture(p) for p in pics)
    if r['type'] in ('BTTN', 'TOGL', 'NPTF', 'SLID', 'RDO '):
        return (out + struct.pack('<II', r.get('flags', 0), r['mask']) +
                b''.join(picture(p) for p in r['pictures']))
    if r['type'] == 'CUR ':
        pics = r['pictures']
        return (out + struct.pack('<IHHHHI', 0, r['cursor_flags'], r['hot'][0], r['hot'][1],
                                  r['frame_length'], len(pics)) + b''.join(picture(p) for p in pics))
    if r['type'] == 'TEXT':
        body = struct.pack('<IH', 0, len(r['strings']))
        for s in r['strings']:
            if isinstance(s, dict):
                s = 'x' * s['units']
            units = s.encode('utf-16-le')
            body += struct.pack('<H', len(units) // 2) + units
        return out + body
    if r['type'] == 'WAVE':
        body = struct.pack('<IH', 0, len(r['names']))
        for n in r['names']:
            if isinstance(n, dict):
                n = 'y' * n['bytes']
            body += struct.pack('<H', len(n)) + n.encode()
        return out + body
    raise ValueError(r['type'])


def main():
    out, layout_path = sys.argv[1], sys.argv[2]
    layout = json.load(open(layout_path))
    records = layout['records']
    data = layout.get('magic', 'SRES').encode() + struct.pack('<II', layout.get('version', 256), len(records))
    data += b''.join(record(r) for r in records)
    if 'truncate' in layout:
        data = data[:layout['truncate']]
    open(out, 'wb').write(data)


if __name__ == '__main__':
    main()
