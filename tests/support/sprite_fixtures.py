"""Test-only writer of sprite-bank files and reference decoder of their frames,
independent of the engine's reader.

Usage:
  python3 sprite_fixtures.py bank DIR LAYOUT.json     Data/Vintrane.dic and .bks in DIR
                                                    (a list of layouts: in DIR/0, DIR/1, ...)
  python3 sprite_fixtures.py random DIR SEED        a seeded bank (layout kept in DIR/layout.json)
  python3 sprite_fixtures.py expect DIR DEPTH SHADOW OUT
                                                    every decode case of the bank in DIR
  python3 sprite_fixtures.py qds OUT LAYOUT.json      a sprite-script file (a list of layouts,
                                                    each with its "path": one file each)
  python3 sprite_fixtures.py pal OUT LAYOUT.json      a custom palette (a list of colours)
  python3 sprite_fixtures.py cut OUT LAYOUT.json      masks and the pixels of a frame decoded plainly
                                                    and cut by them (CUT LAYOUT below)
  python3 sprite_fixtures.py placement OUT LAYOUT.json
                                                    a scenery effect's sprite placement record

Bank LAYOUT: {"stamp": u32, "palettes": [[colour, ...], ...] (4 colours an entry),
  "frames": [{"w", "h", "palette" (0xFFFF direct),
              "lines": [[first, last, [pixels]], ...] (direct) or "indexes": [...] (paletted)
              or "raw": [words], "odd": true (offset written with bit 0 set),
              "offset"/"size": override the record}], "gap": bytes between frames}
QDS LAYOUT: {"stamp": u32, "count": n (optional), "profiles": [{"name": str, "raw_name": hex (32 bytes),
  "largest": [w, h], "anchor": [x, y],
  "rows": [{"done": n, "anchor": [x, y], "code": n, "frames": [[id, wait, dist, ox, oy, sound], ...]}]}]}

CUT LAYOUT: {"bank": DIR, "depth": 15|16, "shadow": colour, "frame": id, "light": f, "corner": [x, y],
  "colour": outline colour, "mode": "outline"|"hidden",
  "masks": [{"box": [x, y, w, h], "bits": ["0110...", ...] (one string a row, w characters)}]}
Cut file: u32 mask count, per mask i16 x, y, w, h, u16 n, n bytes of run-length bitmap; then u32 N and
N u16 pixels (the frame's width x height, row by row).
PLACEMENT LAYOUT: {"file": str, "profile": str, "x": i16, "y": i16, "z": u16}.
  python3 sprite_fixtures.py particles DIR PATHS.json
                                                    the debris bank in DIR and the particle scripts
                                                    ("Eclats d'objets", "Sang Rouge", "Grenade",
                                                    "Bullet"), each to its path in PATHS.json
  python3 sprite_fixtures.py titbits OUT LAYOUT.json  a saved debris section (TITBITS LAYOUT below; a list
                                                    of layouts, each with its "path": one file each)

Particle bank frames (direct but the blood): 0 a 4 x 4 splinter of SPLINTER, 1 its 4 x 4 shadow (marker 31), 2 a 6 x 6
grenade of GRENADE, 3 a 2 x 8 blood drop of BLOOD
(paletted, palette 0 of four BLOOD), 4 a 3 x 3 cartridge case of BULLET. Rows: splinters
510-513 (flight: splinter, shadow, splinter, shadow; the first with sound 7) and 515-518 (landing:
splinter, shadow), one direction each; the grenade 535 (three frames of wait 1); blood 500 and 501 and
the case 531, sixteen directions of two frames (blood) or one (case).
TITBITS LAYOUT: {"count": n (optional), "titbits": [{"kind": u32, "sprite": hex (the sprite's own
  section), "causer": u32, "animation": u32, "number": i32, "kind_again": u32 (optional),
  "fade": [tick, alpha, shown, always visible, ever shown]}]}.

Case file of "expect": u32 count, then per case: u32 frame, u8 entry (0 plain, 1 coloured,
2 red, 3 wipe shadow, 4 into the shadow), u8 depth, u16 viewport width, u16 viewport height,
u32 pitch in bytes, f32 light, u16 colour, u16 fill, u16 viewport key, u16 dictionary,
u32 word count N, N u16 expected words. Every buffer starts as INITIAL(i) below.
"""
import json
import os
import random
import struct
import sys
import zlib

KEY16 = 0x07C0
KEY15 = 0x03E0
NONE = 0xFFFF


def initial(i):
    return (i * 40503 + 12345) & 0xFFFF


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


# ---- writer ----

def frame_bytes(f):
    if 'raw' in f:
        return struct.pack('<%dH' % len(f['raw']), *f['raw'])
    if 'indexes' in f:
        return struct.pack('<%dH' % len(f['indexes']), *f['indexes'])
    out = b''
    for first, last, pixels in f['lines']:
        out += struct.pack('<HH', first, last)
        out += struct.pack('<%dH' % len(pixels), *pixels)
    return out


def write_bank(folder, layout):
    os.makedirs(os.path.join(folder, 'Data'), exist_ok=True)
    bank = b''
    records = b''
    for f in layout['frames']:
        data = frame_bytes(f)
        bank += b'\0' * layout.get('gap', 0)
        if len(bank) % 2:
            bank += b'\0'
        offset = len(bank) | (1 if f.get('odd') else 0)
        bank += data
        records += struct.pack('<HHIIH', f['w'], f['h'], f.get('offset', offset), f.get('size', len(data)),
                               f['palette'])
    index = struct.pack('<IH', layout['stamp'], len(layout['palettes']))
    for p in layout['palettes']:
        index += struct.pack('<H', len(p) // 4) + struct.pack('<%dH' % len(p), *p)
    index += struct.pack('<I', len(layout['frames'])) + records
    with open(os.path.join(folder, 'Data', 'Vintrane.dic'), 'wb') as out:
        out.write(index)
    with open(os.path.join(folder, 'Data', 'Vintrane.bks'), 'wb') as out:
        out.write(bank)


def write_qds(path, layout):
    profiles = layout['profiles']
    out = struct.pack('<IH', layout['stamp'], layout.get('count', len(profiles)))
    for p in profiles:
        name = bytes.fromhex(p['raw_name']) if 'raw_name' in p else p['name'].encode().ljust(32, b'\0')
        out += name[:32].ljust(32, b'\0')
        out += struct.pack('<HHHii', len(p['rows']), p['largest'][0], p['largest'][1], p['anchor'][0], p['anchor'][1])
        for r in p['rows']:
            out += struct.pack('<HHiiH', len(r['frames']), r['done'], r['anchor'][0], r['anchor'][1], r['code'])
            for fr in r['frames']:
                out += struct.pack('<IHhhhH', *fr)
    with open(path, 'wb') as f:
        f.write(out)


def random_layout(seed):
    rnd = random.Random(seed)
    # Shadow colours of both screen formats, so that the S + 1 rule is met.
    pool = [31, 0x2965, 0x14A5, KEY16, 0x07E0, 0xFFFF, 0, 1]

    def colour():
        return rnd.choice(pool) if rnd.random() < 0.3 else rnd.randrange(0x10000)

    pal0 = [colour() for _ in range(8 * 4)]
    pal0[:4] = [0x07E0, KEY16, 31, 0xF81F]
    pal3 = [colour() for _ in range(20 * 4)]
    palettes = [pal0, [], list(pal0), pal3]
    frames = []

    def direct(w, h, palette=NONE):
        lines = []
        for _ in range(h):
            kind = rnd.random()
            if kind < 0.15:
                lines.append([NONE, NONE, []])
                continue
            first = 0 if kind < 0.35 else rnd.randrange(w)
            last = w - 1 if kind > 0.85 else rnd.randrange(first, w)
            lines.append([first, last, [colour() for _ in range(last - first + 1)]])
        return {'w': w, 'h': h, 'palette': palette, 'lines': lines, 'odd': rnd.random() < 0.4}

    for w, h in [(1, 1), (5, 3), (7, 9), (16, 4), (33, 6), (2, 7)]:
        frames.append(direct(w, h))
    frames.append(direct(6, 3, palette=1))  # a palette without entries: a direct frame

    def paletted(w, h, palette, entries):
        count = (w + 3) // 4 * h
        return {'w': w, 'h': h, 'palette': palette, 'indexes': [rnd.randrange(entries) for _ in range(count)],
                'odd': rnd.random() < 0.4}

    for w, h, p, n in [(4, 2, 0, 8), (8, 5, 2, 8), (12, 3, 3, 20), (6, 4, 0, 8), (9, 3, 3, 20), (1, 2, 0, 8),
                       (16, 6, 99, 8)]:
        frames.append(paletted(w, h, p, n))
    return {'stamp': rnd.randrange(1 << 32), 'palettes': palettes, 'frames': frames, 'gap': 3}


# ---- reference decoder ----

class Dictionary:
    def __init__(self, colours, fifteen):
        self.crc = zlib.crc32(struct.pack('<%dH' % len(colours), *colours)) & 0xFFFFFFFF
        self.n = len(colours) // 4
        table = [KEY16 if c == 0x07E0 else c for c in colours]
        if fifteen:
            table = [(c & 31) | ((c & 0xFFC0) >> 1) for c in table]
        self.fifteen = fifteen
        self.table = table
        self.shadow = 31

    def tovel(self, s):
        if self.shadow == s:
            return
        out = []
        for c in self.table:
            if c == s:
                c = s + 1
            if c == self.shadow:
                c = s
            out.append(c)
        self.table = out
        self.shadow = s

    def key(self):
        return KEY15 if self.fifteen else KEY16

    def light(self, light):
        idx = int(min(f32(32.0 * f32(light)), 31.0))
        if idx < 0:
            idx = 0
        if idx == 16:
            return self.table
        k = f32(4.0 * f32(idx / 32.0) - 1.0)
        k = min(max(k, f32(0.3)), 2.5)
        gmax = 31 if self.fifteen else 63

        def scaled(c):
            if self.fifteen:
                r, g, b = (c >> 10) & 31, (c & 0x03C0) >> 5, c & 31
            else:
                r, g, b = (c >> 11) & 31, (c & 0x07C0) >> 5, c & 31
            r2 = min(31, int(f32(r * k)))
            g2 = min(gmax, int(f32(g * k))) & ~1
            b2 = min(31, int(f32(b * k)))
            return (r2 << 10 | g2 << 5 | b2) if self.fifteen else (r2 << 11 | g2 << 5 | b2)
        return self.mapped(scaled)

    def mapped(self, rule):
        """The table with key and shadow kept and every other colour ruled."""
        return [c if c in (self.key(), self.shadow) else rule(c) for c in self.table]

    def tinted(self, colour):
        if self.fifteen:
            cr, cg, cb = (colour >> 10) & 31, (colour >> 5) & 31, colour & 31
            gmask = 0x03C0
        else:
            cr, cg, cb = (colour >> 11) & 31, (colour >> 5) & 0x3E, colour & 31
            gmask = 0x07C0

        def tint(c):
            if self.fifteen:
                r, g5, b = (c >> 10) & 31, (c & 0x03C0) >> 5, c & 31
            else:
                r, g5, b = (c >> 11) & 31, (c & 0x07C0) >> 6, c & 31
            lum = (b + r + g5) // 3
            r2, b2, g2 = (lum * cr) >> 5, (lum * cb) >> 5, (lum * cg) & gmask
            return ((r2 << 10) if self.fifteen else (r2 << 11)) | g2 | b2
        return self.mapped(tint)


def u16s(data):
    return list(struct.unpack('<%dH' % (len(data) // 2), data[:len(data) // 2 * 2]))


def read_bank(folder, fifteen):
    index = open(os.path.join(folder, 'Data', 'Vintrane.dic'), 'rb').read()
    bank = open(os.path.join(folder, 'Data', 'Vintrane.bks'), 'rb').read()
    stamp, count = struct.unpack_from('<IH', index, 0)
    pos = 6
    dictionaries = []
    palette_to_dictionary = []
    for _ in range(count):
        (n,) = struct.unpack_from('<H', index, pos)
        pos += 2
        colours = list(struct.unpack_from('<%dH' % (4 * n), index, pos))
        pos += 8 * n
        if n == 0:
            palette_to_dictionary.append(NONE)
            continue
        d = Dictionary(colours, fifteen)
        same = [i for i, h in enumerate(dictionaries) if h.crc == d.crc and h.n == d.n]
        if same:
            palette_to_dictionary.append(same[0])
        else:
            dictionaries.append(d)
            palette_to_dictionary.append(len(dictionaries) - 1)
    (frames,) = struct.unpack_from('<I', index, pos)
    pos += 4
    out = []
    for _ in range(frames):
        w, h, offset, size, palette = struct.unpack_from('<HHIIH', index, pos)
        pos += 14
        offset &= ~1
        if palette == NONE:
            d = NONE
        elif palette < count:
            d = palette_to_dictionary[palette]
        else:
            d = 0
        out.append({'w': w, 'h': h, 'dict': d, 'data': u16s(bank[offset:offset + size])})
    return dictionaries, out


def direct_lines(frame, key, treat):
    """The pixels of each line of a direct frame, margins as key."""
    words = frame['data']
    pos = 0
    lines = []
    for _ in range(frame['h']):
        first, last = words[pos], words[pos + 1]
        pos += 2
        if last == NONE:
            lines.append([key] * frame['w'])
            continue
        run = [treat(p) for p in words[pos:pos + last - first + 1]]
        pos += last - first + 1
        lines.append([key] * first + run + [key] * (frame['w'] - last - 1))
    return lines


def vector_lines(frame, table, treat=lambda p: p):
    words = frame['data']
    per = (frame['w'] + 3) // 4
    lines = []
    for y in range(frame['h']):
        line = []
        for i in range(per):
            line += table[words[y * per + i] * 4:words[y * per + i] * 4 + 4]
        lines.append([treat(p) for p in line[:frame['w']]])
    return lines


def to15(c):
    return (c & 31) | ((c & 0xFFC0) >> 1)


def reference(dictionaries, frame, entry, depth, light, colour, fill, vkey, dictionary, shadow):
    """Lines of pixels the decoder writes, or None when it writes nothing."""
    is_direct = frame['dict'] == NONE
    if is_direct:
        if entry in (0, 1, 2):
            s = shadow
            lines = direct_lines(frame, KEY16, lambda p: s if p == 31 else (s + 1 if p == s else p))
            if depth != 16:
                lines = [[c if c == s else to15(c) for c in line] for line in lines]
            return lines
        if entry == 3:
            return direct_lines(frame, vkey, lambda p: 0 if p == 31 else p)
        k = KEY16 if depth == 16 else KEY15
        return direct_lines(frame, k, lambda p: p if p in (shadow, k) else fill)
    d = dictionaries[frame['dict'] if dictionary == NONE else dictionary]
    if entry == 0:
        return vector_lines(frame, d.light(light))
    if entry == 1:
        return vector_lines(frame, d.tinted(colour))
    if entry == 2:
        return vector_lines(frame, d.tinted(0xF800 if depth == 16 else 0x7C00))
    if entry == 3:
        return vector_lines(frame, d.light(light), lambda p: vkey if p == d.shadow else p)
    return None


def expect(folder, depth, shadow, out_path):
    dictionaries, frames = read_bank(folder, depth == 15)
    for d in dictionaries:
        d.tovel(shadow)
    vkey = KEY16 if depth == 16 else KEY15
    cases = []
    entries = [(0, 0.5, 0, 0), (0, 0.0, 0, 0), (0, 0.3, 0, 0), (0, 0.75, 0, 0), (0, 1.0, 0, 0),
               (1, 0.5, 0x1234, 0), (2, 0.5, 0, 0), (3, 0.3, 0, 0), (3, 0.5, 0, 0), (4, 0.5, 0, 0x4321)]
    for fid, frame in enumerate(frames):
        w, h = frame['w'], frame['h']
        # Exact, padded (wider and taller surface) and an odd pitch.
        shapes = [(w, h, 2 * w), (w + 3, h + 1, 2 * (w + 3) + 2), (w + 1, h, 2 * w + 3)]
        dicts = [NONE]
        if frame['dict'] != NONE and max(frame['data'][:(w + 3) // 4 * h] or [0]) < dictionaries[-1].n:
            dicts.append(len(dictionaries) - 1)
        for entry, light, colour, fill in entries:
            for dictionary in dicts:
                for vw, vh, pitch in shapes:
                    words = (pitch * vh + 1) // 2
                    buf = [initial(i) for i in range(words)]
                    lines = reference(dictionaries, frame, entry, depth, light, colour, fill, vkey, dictionary, shadow)
                    if lines is not None:
                        for y, line in enumerate(lines):
                            base = y * (pitch // 2)
                            buf[base:base + len(line)] = line
                    cases.append(struct.pack('<IBBHHIfHHHHI', fid, entry, depth, vw, vh, pitch, light, colour, fill,
                                             vkey, dictionary, words) + struct.pack('<%dH' % words, *buf))
    with open(out_path, 'wb') as f:
        f.write(struct.pack('<I', len(cases)) + b''.join(cases))


def mask_bitmap(bits):
    """Run-length rows of a mask: a byte count, then runs; a run byte c >= 128 repeats the next
    byte (c & 127) times, c < 128 gives c literal bytes; 8 pixels a byte, leftmost in the top bit."""
    out = b''
    for row in bits:
        padded = row.ljust((len(row) + 7) // 8 * 8, '0')
        data = bytes(int(padded[i:i + 8], 2) for i in range(0, len(padded), 8))
        runs = b''
        i = 0
        while i < len(data):
            j = i
            while j < len(data) and data[j] == data[i] and j - i < 127:
                j += 1
            if j - i >= 2:
                runs += bytes([128 | (j - i), data[i]])
                i = j
                continue
            j = i + 1
            while j < len(data) and j - i < 127 and not (j + 1 < len(data) and data[j] == data[j + 1]):
                j += 1
            runs += bytes([j - i]) + data[i:j]
            i = j
        out += bytes([len(runs)]) + runs
    return out


def cut(layout, out_path):
    depth = layout['depth']
    dictionaries, frames = read_bank(layout['bank'], depth == 15)
    for d in dictionaries:
        d.tovel(layout['shadow'])
    frame = frames[layout['frame']]
    key = KEY16 if depth == 16 else KEY15
    w, h = frame['w'], frame['h']
    lines = reference(dictionaries, frame, 0, depth, layout['light'], 0, 0, key, NONE, layout['shadow'])
    pixels = [list(line) for line in lines]
    cx, cy = layout['corner']
    fx, fy = int(cx // 1), int(cy // 1)
    phase = int((cx + cy) // 1)
    out = struct.pack('<I', len(layout['masks']))
    for m in layout['masks']:
        bx, by, bw, bh = m['box']
        data = mask_bitmap(m['bits'])
        out += struct.pack('<hhhhH', bx, by, bw, bh, len(data)) + data
        before = [list(row) for row in pixels]
        last = min(fx + w, bx + bw) - 1 - fx

        def seen(v):
            return key if v == layout['shadow'] else v

        for y in range(h):
            for x in range(w):
                mx, my = fx + x - bx, fy + y - by
                if not (0 <= mx < bw and 0 <= my < bh) or my >= len(m['bits']) or m['bits'][my][mx] != '1':
                    continue
                if layout['mode'] == 'hidden':
                    if (x + y + phase) % 2 == 1:
                        pixels[y][x] = key
                    continue
                p = seen(before[y][x])
                q = seen(before[y][x + 1]) if x + 1 < w else key
                if x == last or p == q or (p != key and q != key):
                    pixels[y][x] = key
                else:
                    pixels[y][x] = layout['colour']
    flat = [v for row in pixels for v in row]
    out += struct.pack('<I', len(flat)) + struct.pack('<%dH' % len(flat), *flat)
    with open(out_path, 'wb') as f:
        f.write(out)


SPLINTER, GRENADE, BLOOD, BULLET = 0x1234, 0xF800, 0xA000, 0x5555
SPLINTER_PROFILES = ['cement', 'ceramic', 'feather', 'glass', 'leaf', 'newspaper', 'confetti', 'window', 'wood',
                     'grenade']


def particle_bank(stamp):
    def plain(w, h, colour):
        return {'w': w, 'h': h, 'palette': NONE, 'lines': [[0, w - 1, [colour] * w] for _ in range(h)]}
    # The blood drop is paletted, so that its light level shows.
    blood = {'w': 2, 'h': 8, 'palette': 0, 'indexes': [0] * 8}
    return {'stamp': stamp, 'palettes': [[BLOOD] * 4], 'frames': [plain(4, 4, SPLINTER), plain(4, 4, 31),
                                                                plain(6, 6, GRENADE), blood, plain(3, 3, BULLET)]}


def particle_scripts(stamp):
    # Frame records: bank id, wait, distance, offset x, offset y, sound.
    def row(code, frames):
        return {'done': 0, 'anchor': [0, 0], 'code': code, 'frames': frames}
    flight = [[0, 0, 0, 0, 0, 7], [1, 0, 0, 0, 0, 0], [0, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0]]
    landing = [[0, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0]]
    splinter_rows = [row(c, flight) for c in range(510, 514)] + [row(c, landing) for c in range(515, 519)]
    blood = [row(c, [[3, 0, 0, 0, 0, 0], [3, 0, 0, 0, 0, 0]]) for c in (500, 501) for _ in range(16)]
    case = [row(531, [[4, 0, 0, 0, 0, 0]]) for _ in range(16)]
    grenade = [row(535, [[2, 1, 0, 0, 0, 0]] * 3)]

    def profile(name, largest, rows):
        return {'name': name, 'largest': largest, 'anchor': [2, 2], 'rows': rows}
    return {
        "Eclats d'objets": {'stamp': stamp, 'profiles': [profile('splinter ' + p, [4, 4], splinter_rows)
                                                         for p in SPLINTER_PROFILES]},
        'Sang Rouge': {'stamp': stamp, 'profiles': [profile('blood_red', [2, 8], blood)]},
        'Grenade': {'stamp': stamp, 'profiles': [profile('grenade', [6, 6], grenade)]},
        'Bullet': {'stamp': stamp, 'profiles': [profile('Bullet', [3, 3], case)]},
    }


def titbits(layout):
    items = layout['titbits']
    out = struct.pack('<I', layout.get('count', len(items)))
    for t in items:
        tick, alpha, shown, always, ever = t['fade']
        out += struct.pack('<I', t['kind']) + bytes.fromhex(t['sprite'])
        out += struct.pack('<IIiI', t['causer'], t['animation'], t['number'], t.get('kind_again', t['kind']))
        out += struct.pack('<IBBBB', tick, alpha, shown, always, ever)
    return out


def main():
    cmd = sys.argv[1]
    if cmd == 'bank':
        layout = json.load(open(sys.argv[3]))
        if isinstance(layout, list):
            for i, one in enumerate(layout):
                write_bank(os.path.join(sys.argv[2], str(i)), one)
        else:
            write_bank(sys.argv[2], layout)
    elif cmd == 'random':
        layout = random_layout(int(sys.argv[3]))
        write_bank(sys.argv[2], layout)
        json.dump(layout, open(os.path.join(sys.argv[2], 'layout.json'), 'w'))
    elif cmd == 'expect':
        expect(sys.argv[2], int(sys.argv[3]), int(sys.argv[4], 0), sys.argv[5])
    elif cmd == 'qds':
        layout = json.load(open(sys.argv[3]))
        for one in layout if isinstance(layout, list) else [dict(layout, path=sys.argv[2])]:
            write_qds(one['path'], one)
    elif cmd == 'pal':
        colours = json.load(open(sys.argv[3]))
        with open(sys.argv[2], 'wb') as f:
            f.write(struct.pack('<%dH' % len(colours), *colours))
    elif cmd == 'cut':
        cut(json.load(open(sys.argv[3])), sys.argv[2])
    elif cmd == 'placement':
        layout = json.load(open(sys.argv[3]))
        with open(sys.argv[2], 'wb') as f:
            for text in (layout['file'], layout['profile']):
                f.write(struct.pack('<H', len(text)) + text.encode())
            f.write(struct.pack('<hhH', layout['x'], layout['y'], layout['z']))
    elif cmd == 'particles':
        paths = json.load(open(sys.argv[3]))
        stamp = paths.get('stamp', 4242)
        write_bank(sys.argv[2], particle_bank(stamp))
        for name, layout in particle_scripts(stamp).items():
            write_qds(paths[name], layout)
    elif cmd == 'titbits':
        layout = json.load(open(sys.argv[3]))
        for one in layout if isinstance(layout, list) else [dict(layout, path=sys.argv[2])]:
            with open(one['path'], 'wb') as f:
                f.write(titbits(one))
    else:
        sys.exit('unknown command ' + cmd)


if __name__ == '__main__':
    main()
