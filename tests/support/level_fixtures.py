"""Level-geometry fixtures and expected values, written into the folder argv[1].

Independent of the engine: streams are packed with struct, and the repulsive
computations are redone here with every single-precision step rounded
through struct ('<f'), the double-precision ones in Python floats.

Files:
  polygons.bin        sector polygon streams (u16 n, n x (i16 x, i16 y))
  script_points.bin   script point records (i16 x, i16 y, u16 sector, u16 layer)
  repulsive_point.bin one saved repulsive point (48 bytes)
  location.bin        two saved locations (14 bytes each)
  lines.txt           repulsive line cases and expected results
  points.txt          repulsive point cases and expected results
"""
import math
import os
import random
import struct
import sys


def f(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def norm(x, y):
    return f(math.sqrt(f(f(x * x) + f(y * y))))


def dot(ax, ay, bx, by):
    return f(f(ax * bx) + f(ay * by))


def det(ax, ay, bx, by):
    return f(f(ax * by) - f(ay * bx))


class Line:
    def __init__(self, x1, y1, x2, y2, side, both, inner, width):
        self.x1, self.y1, self.x2, self.y2 = x1, y1, x2, y2
        self.both = both
        self.outer = f(inner + width)
        self.inner = inner
        self.slope = f(1.0 / f(self.outer - self.inner))
        self.offset = f(-f(self.slope * inner))
        ux, uy = f(x2 - x1), f(y2 - y1)
        n = norm(ux, uy)
        self.dx, self.dy = f(ux / n), f(uy / n)
        self.nx, self.ny = (-self.dy, self.dx) if side else (self.dy, -self.dx)

    def deviating(self, qx, qy):
        b = dot(f(qx - self.x1), f(qy - self.y1), self.nx, self.ny)
        if not self.both and b < 0:
            return False, b
        if not (self.outer > abs(b)):
            return False, b
        ux, uy = f(self.x2 - self.x1), f(self.y2 - self.y1)
        if dot(f(qx - self.x1), f(qy - self.y1), ux, uy) < 0:
            return False, b
        return dot(f(qx - self.x2), f(qy - self.y2), ux, uy) <= 0, b

    def deviation(self, dirx, diry, px, py, a, b, c):
        i, o = self.inner, self.outer
        d = dot(f(px - self.x1), f(py - self.y1), self.nx, self.ny)
        if b > 0:
            if b >= f(c + i):
                if b >= f(c + o):
                    return None
                t = (b - c) * self.slope + self.offset
                delta = d - (t * b + (1.0 - t) * d)
            elif d < f(c + i):
                delta = -0.95 * a
            else:
                delta = d - (c + i)
        else:
            if b <= -f(c + i):
                if f(c + o) <= -b:
                    return None
                t = (-b - c) * self.slope + self.offset
                delta = d - (t * b + (1.0 - t) * d)
            elif d > -f(c + i):
                delta = 0.95 * a
            else:
                delta = d + (c + i)
        delta = f(delta)
        if abs(delta) > a:
            return None
        s = f(math.sqrt(f(f(a * a) - f(delta * delta))))
        along = s if dot(dirx, diry, self.dx, self.dy) > 0 else -s
        return (f(f(along * self.dx) - f(delta * self.nx)), f(f(along * self.dy) - f(delta * self.ny)))


class Point:
    def __init__(self, cx, cy, inner, width, field):
        self.cx, self.cy = cx, cy
        self.inner = inner
        self.outer = f(inner + width)
        self.slope = f(1.0 / f(self.outer - self.inner))
        self.offset = f(-f(self.slope * inner))
        self.field = field  # None or (ax, ay, bx, by)
        if field:
            self.wide = det(*field) < 0

    def deviating(self, qx, qy):
        vx, vy = f(qx - self.cx), f(qy - self.cy)
        b = norm(vx, vy)
        if b > self.outer:
            return False, b
        if not self.field:
            return True, b
        ax, ay, bx, by = self.field
        after = det(ax, ay, vx, vy) >= 0
        before = det(bx, by, vx, vy) < 0
        return (after or before) if self.wide else (after and before), b

    def deviation(self, dirx, diry, px, py, a, b, c):
        i = self.inner
        m = f(b - c)
        wx, wy = f(self.cx - px), f(self.cy - py)
        D = norm(wx, wy)
        if m < i:
            if f(f(D - c) - i) >= 0:
                R = i + c
            elif b > D:
                R = D + 0.99 * a
            else:
                R = b + 0.99 * a
        else:
            if m >= self.outer:
                return None
            t = m * self.slope + self.offset
            R = b * t + (1.0 - t) * D
        if D < f(0.001):
            return None
        wx, wy = f(wx / D), f(wy / D)
        R = f(R)
        x = f(f(D + f(f(f(a * a) - f(R * R)) / D)) * 0.5)
        if abs(x) > a:
            return None
        y = f(math.sqrt(f(f(a * a) - f(x * x))))
        nx, ny = (wy, -wx) if det(dirx, diry, wx, wy) > 0 else (-wy, wx)
        return (f(f(x * wx) + f(y * nx)), f(f(x * wy) + f(y * ny)))


def fmt(values):
    return ' '.join(repr(float(v)) if not isinstance(v, str) else v for v in values)


def line_cases(rng):
    # name, x1 y1 x2 y2 side both inner width, qx qy, px py, dirx diry, a, c
    named = [
        # |b| equal to the outer distance is outside the zone.
        ('at_outer', 0, 0, 100, 0, 0, 0, 0.0, 5.0, 50, -5, 50, -6, 1, 0, 2, 0),
        ('just_inside_outer', 0, 0, 100, 0, 0, 0, 0.0, 5.0, 50, f(-4.999), 50, -6, 1, 0, 2, 0),
        # Back side of a one-sided line, then the same with both sides.
        ('back_side', 0, 0, 100, 0, 0, 0, 0.0, 5.0, 50, 3, 50, 4, 1, 0, 2, 0),
        ('both_sides', 0, 0, 100, 0, 0, 1, 0.0, 5.0, 50, 3, 50, 4, 1, 0, 2, 0),
        ('beyond_end', 0, 0, 100, 0, 0, 0, 0.0, 5.0, 101, -2, 101, -3, 1, 0, 2, 0),
        ('at_end', 0, 0, 100, 0, 0, 0, 0.0, 5.0, 100, -2, 100, -3, 1, 0, 2, 0),
        # Already inside the inner zone and moving towards the wall.
        ('inner_zone', 0, 0, 100, 0, 1, 0, 4.0, 5.0, 50, 3, 50, 3.5, 0.6, -0.8, 2, 0),
        ('ramp', 0, 0, 100, 0, 0, 0, 2.0, 10.0, 40, -8, 40, -10, 1, 1, 3, 1),
        ('at_inner_edge', 0, 0, 100, 0, 0, 0, 2.0, 10.0, 40, -2.5, 40, -4, -1, 1, 3, 0),
        ('slanted', 10, 20, 70, 95, 1, 0, 0.0, 5.0, 38, 52, 37, 53, 0.3, 0.9, 2.5, 1.5),
        ('mirrored_ramp', 0, 0, 100, 0, 0, 1, 2.0, 10.0, 40, 8, 40, 10, 1, 0, 3, 1),
        ('mirrored_inner', 0, 0, 100, 0, 0, 1, 4.0, 5.0, 50, 3, 50, 3.5, -1, 1, 2, 0),
        ('step_too_short', 0, 0, 100, 0, 0, 0, 4.0, 5.0, 50, -4.5, 50, -20, 1, 0, 0.1, 0),
    ]
    out = []
    for c in named:
        out.append((c[0],) + tuple(f(v) for v in c[1:]))
    for k in range(300):
        x1, y1 = f(rng.uniform(-200, 200)), f(rng.uniform(-200, 200))
        x2, y2 = f(x1 + rng.uniform(-120, 120)), f(y1 + rng.uniform(-120, 120))
        inner, width = f(rng.choice([0.0, rng.uniform(0, 6)])), f(rng.uniform(1, 15))
        t = rng.uniform(-0.1, 1.1)
        bx, by = x1 + t * (x2 - x1), y1 + t * (y2 - y1)
        qx, qy = f(bx + rng.uniform(-20, 20)), f(by + rng.uniform(-20, 20))
        px, py = f(qx + rng.uniform(-4, 4)), f(qy + rng.uniform(-4, 4))
        out.append(('random%d' % k, x1, y1, x2, y2, rng.randint(0, 1), rng.randint(0, 1), inner, width,
                    qx, qy, px, py, f(rng.uniform(-1, 1)), f(rng.uniform(-1, 1)), f(rng.uniform(0.5, 10)),
                    f(rng.uniform(0, 12))))
    lines = []
    for c in out:
        name, x1, y1, x2, y2, side, both, inner, width, qx, qy, px, py, dx, dy, a, r = c
        line = Line(x1, y1, x2, y2, side, both, inner, width)
        hit, b = line.deviating(qx, qy)
        res = line.deviation(dx, dy, px, py, a, b, r) if hit else None
        lines.append(fmt([name, x1, y1, x2, y2, int(side), int(both), inner, width, qx, qy, px, py, dx, dy, a, r,
                          int(hit), b, int(res is not None)] + list(res or (0.0, 0.0))))
    return lines


def point_cases(rng):
    # name, cx cy inner width field(ax ay bx by or None), qx qy, px py, dirx diry, a, c
    named = [
        ('on_outer_circle', 10, 10, 0.0, 5.0, None, 15, 10, 16, 10, 0, 1, 2, 0),
        ('beyond_outer', 10, 10, 0.0, 5.0, None, f(15.001), 10, 16, 10, 0, 1, 2, 0),
        ('centre', 10, 10, 2.0, 5.0, None, 10, 10, 10, 10, 1, 0, 2, 0),
        ('inner_push', 0, 0, 6.0, 5.0, None, 3, 1, 2, 1, 1, 0, 2, 0),
        ('stop_on_inner', 0, 0, 4.0, 6.0, None, 5, 0, 9, 0, -1, 0.2, 4, 0),
        ('ramp', 0, 0, 2.0, 10.0, None, 8, 0, 10, 1, -1, 0, 3, 1),
        # A narrow field (up to right): the upper-right quadrant only.
        ('narrow_in', 0, 0, 0.0, 5.0, (0, -1, 1, 0), 2, -2, 3, -3, -1, 0, 1, 0),
        ('narrow_out', 0, 0, 0.0, 5.0, (0, -1, 1, 0), -2, 2, -3, 3, 1, 0, 1, 0),
        # A wide field (up to left, the long way): everything but the upper-left quadrant.
        ('wide_in', 0, 0, 0.0, 5.0, (0, -1, -1, 0), 2, 2, 3, 3, -1, 0, 1, 0),
        ('wide_out', 0, 0, 0.0, 5.0, (0, -1, -1, 0), -2, -2, -3, -3, 1, 0, 1, 0),
        ('wide_edge_first', 0, 0, 0.0, 5.0, (0, -1, -1, 0), 0, -3, 0, -4, 1, 0, 1, 0),
        ('wide_edge_second', 0, 0, 0.0, 5.0, (0, -1, -1, 0), -3, 0, -4, 0, 0, 1, 1, 0),
    ]
    out = []
    for c in named:
        field = tuple(f(v) for v in c[5]) if c[5] else None
        out.append((c[0], f(c[1]), f(c[2]), f(c[3]), f(c[4]), field) + tuple(f(v) for v in c[6:]))
    for k in range(300):
        cx, cy = f(rng.uniform(-200, 200)), f(rng.uniform(-200, 200))
        inner, width = f(rng.choice([0.0, rng.uniform(0, 12)])), f(rng.uniform(1, 17))
        field = None
        if rng.random() < 0.6:
            field = tuple(f(rng.uniform(-1, 1)) for _ in range(4))
        ang = rng.uniform(0, 2 * math.pi)
        dist = rng.uniform(0, inner + width + 3)
        qx, qy = f(cx + dist * math.cos(ang)), f(cy + dist * math.sin(ang))
        px, py = f(qx + rng.uniform(-4, 4)), f(qy + rng.uniform(-4, 4))
        out.append(('random%d' % k, cx, cy, inner, width, field, qx, qy, px, py, f(rng.uniform(-1, 1)),
                    f(rng.uniform(-1, 1)), f(rng.uniform(0.5, 10)), f(rng.uniform(0, 12))))
    lines = []
    for c in out:
        name, cx, cy, inner, width, field, qx, qy, px, py, dx, dy, a, r = c
        pt = Point(cx, cy, inner, width, field)
        hit, b = pt.deviating(qx, qy)
        res = pt.deviation(dx, dy, px, py, a, b, r) if hit else None
        fl = list(field) if field else [0.0, 0.0, 0.0, 0.0]
        lines.append(fmt([name, cx, cy, inner, width, int(field is not None)] + fl +
                         [qx, qy, px, py, dx, dy, a, r, int(hit), b, int(res is not None)] + list(res or (0.0, 0.0))))
    return lines


def polygon(vertices):
    return struct.pack('<H', len(vertices)) + b''.join(struct.pack('<hh', x, y) for x, y in vertices)


def motion_chunk():
    """The grid's part of a "MOVE" payload: 2 layers."""
    def area(lift, state, vertices, segments, obstacles):
        out = struct.pack('<BI', lift, state) + polygon(vertices)
        out += struct.pack('<H', len(segments)) + b''.join(struct.pack('<hhhh', *s) for s in segments)
        out += struct.pack('<I', 0xCAFEBABE)
        out += struct.pack('<H', len(obstacles))
        for ostate, overts in obstacles:
            out += struct.pack('<I', ostate) + polygon(overts)
        return out
    layer0 = struct.pack('<H', 2) + area(0, 7, [(0, 0), (200, 0), (200, 150), (0, 150)], [(1, 2, 3, 4)],
                                         [(9, [(50, 50), (80, 50), (80, 80), (50, 80)])]) \
        + area(1, 3, [(200, 0), (300, 0), (300, 100), (200, 100)], [], [])
    layer1 = struct.pack('<H', 1) + area(0, 1, [(10, 10), (100, 10), (100, 60)], [(5, 6, 7, 8), (-1, -2, -3, -4)], [])
    return struct.pack('<H', 2) + layer0 + layer1


def obstacle(points, c1, c2, projection=None, sight=1, projectiles=1, mouse=0, view=0, material=3, materials=()):
    out = struct.pack('<H', len(points))
    for x, y, bottom, top in points:
        out += struct.pack('<ffff', x, y, bottom, top)
    out += struct.pack('<fff', *c1) + struct.pack('<fff', *c2)
    if projection is None:
        out += struct.pack('<B', 0)
    else:
        out += struct.pack('<BHH', 1, projection[0], projection[1])
    out += struct.pack('<BBBBB', sight, projectiles, mouse, view, material)
    out += struct.pack('<H', len(materials)) + b''.join(struct.pack('<H', m) for m in materials)
    return out


def mask(mtype, character, projectile, box, data, obstacles):
    out = struct.pack('<B', mtype)
    if mtype & 1:
        out += struct.pack('<H', len(character)) + b''.join(struct.pack('<hh', *p) for p in character)
    if mtype & 2:
        out += struct.pack('<H', len(projectile)) + b''.join(struct.pack('<hh', *p) for p in projectile)
    out += struct.pack('<hhhh', *box) + struct.pack('<H', len(data)) + data
    if mtype & 0x10:
        out += struct.pack('<H', len(obstacles)) + b''.join(struct.pack('<H', o) for o in obstacles)
    return out


def main(folder):
    rng = random.Random(1717)
    files = {
        # A square, a clamped polygon, then a polygon cut short (3 vertices promised, 1 given).
        'polygons.bin': polygon([(10, 20), (74, 20), (74, 90), (10, 90)])
        + polygon([(-5, 30000), (640, 12), (700, -1)]) + struct.pack('<Hhh', 3, 1, 2),
        # (-5, 12) in sector 2 on layer 1; then sector 0xFFFF (none); then sector 9 (unknown).
        'script_points.bin': struct.pack('<hhHH', -5, 12, 2, 1) + struct.pack('<hhHH', 7, -8, 0xFFFF, 3)
        + struct.pack('<hhHH', 1, 1, 9, 0),
        # x, y, wide, field first, field second, outer, slope, offset, inner, id, three flags.
        'repulsive_point.bin': struct.pack('<ff?ffffffffI???', 12.5, -3.25, True, 1.0, 0.0, 0.0, -1.0,
                                           8.0, 0.25, -1.0, 4.0, 4242, True, False, True),
        # One location with sector 1 on layer 3, one without sector.
        'location.bin': struct.pack('<ffHI', 1.5, -2.25, 3, 1) + struct.pack('<ffHI', 100.0, 7.0, 0, 0xFFFFFFFF),
    }
    files['motion.bin'] = motion_chunk()
    # Motion chunks with L layers and no area: they only set the top layer and size the grid.
    for layers in (1, 2, 3):
        files['motion_empty_%d.bin' % layers] = struct.pack('<H', layers) + struct.pack('<H', 0) * layers
    # A wall with a bottom below 0.1 (0.05 -> 0) and a clockwise roof whose top normal must be turned up.
    files['obstacles.bin'] = obstacle([(0, 0, 0.05, 50), (100, 0, 0.05, 50), (0, 100, 0.05, 50)], (0, 0, 0), (100, 100, 50)) \
        + obstacle([(0, 0, 0.1, 50), (0, 100, 0.1, 50), (100, 0, 0.1, 50)], (0, 0, 0), (100, 100, 50),
                   projection=(4, 1), sight=0, projectiles=0, mouse=1, view=1, material=7, materials=(1, 0)) \
        + obstacle([(10, 10, 0, 5), (20, 10, 0, 5), (20, 20, 0, 5)], (10, 10, 0), (20, 20, 5), projectiles=1, mouse=1,
                   view=0) \
        + obstacle([(0, 0, 0, 0)], (0, 0, 0), (1, 1, 0), materials=(2,))
    # Bitmap rows: a byte count, then runs (>= 128 a repeated pattern, < 128 literal bytes).
    bitmap = bytes([3, 0x81, 0xF0, 0x00]) + bytes([2, 0x01, 0xA5]) + bytes([2, 0x81, 0xFF])
    files['masks.bin'] = mask(0x3, [(0, 100), (50, 90), (100, 95)], [(0, 60), (100, 80)], (0, 0, 100, 100), bitmap, []) \
        + mask(0x12, [], [(0, 10), (10, 10)], (5, 5, 10, 10), b'', []) \
        + mask(0x14, [], [], (1, 2, 3, 4), b'', [0, 1])
    files['bonds.bin'] = struct.pack('<hhhhHH', 10, -20, 30, 40, 1, 0xFFFF) + struct.pack('<hhhhHH', 0, 0, 1, 1, 5, 0)
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)
    with open(os.path.join(folder, 'lines.txt'), 'w') as out:
        out.write('\n'.join(line_cases(rng)) + '\n')
    with open(os.path.join(folder, 'points.txt'), 'w') as out:
        out.write('\n'.join(point_cases(rng)) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
