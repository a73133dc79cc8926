# Independent writer of patcher fixtures: installed files with AppleDouble
# sidecars, package property lists, compressed data and GNU diff patches.
import hashlib
import os
import plistlib
import struct
import subprocess
import tempfile
import zlib


def write(path, data, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if mode is not None:
        os.chmod(path, mode)


def sidecar(path, rsrc=b'', ftype=None, creator=b'\0\0\0\0'):
    """AppleDouble "._" file: entry 9 Finder information, entry 2 the fork."""
    entries = []
    if ftype is not None:
        entries.append((9, (ftype + creator).ljust(32, b'\0')))
    entries.append((2, rsrc))
    header = struct.pack('>II16sH', 0x00051607, 0x00020000, b'\0' * 16, len(entries))
    offset = len(header) + 12 * len(entries)
    table, body = b'', b''
    for entry_id, data in entries:
        table += struct.pack('>III', entry_id, offset + len(body), len(data))
        body += data
    d, n = os.path.split(path)
    write(os.path.join(d, '._' + n), header + table + body)


def plist(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        plistlib.dump(value, f)


def md5(data):
    return hashlib.md5(data).hexdigest()


def sha1_text(data):
    h = hashlib.sha1(data).hexdigest()
    return '<' + ' '.join(h[i:i + 8] for i in range(0, 40, 8)) + '>'


def compressed(data):
    return struct.pack('<I', len(data)) + zlib.compress(data)


def rewrite_line_ends(data):
    out = bytearray(data)
    i = 0
    while i + 1 < len(data):
        if data[i] == 13 and data[i + 1] in (10, 13):
            out[i] = out[i + 1] = 10
            i += 2
        else:
            i += 1
    if i + 1 == len(data) and data[i] == 13:
        out[i] = 10
    return bytes(out)


def diff(old, new):
    """A "diff -u" patch that turns the line-end-rewritten old bytes into new."""
    with tempfile.TemporaryDirectory(dir=os.environ.get('TMPDIR')) as t:
        a, b = os.path.join(t, 'a'), os.path.join(t, 'b')
        write(a, rewrite_line_ends(old))
        write(b, new)
        r = subprocess.run(['diff', '-u', a, b], stdout=subprocess.PIPE, timeout=60)
        assert r.returncode in (0, 1)
        return r.stdout
