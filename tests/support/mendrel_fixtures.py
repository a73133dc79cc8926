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


def script(path, name, marker):
    """A package script that appends its name and argument to the marker file."""
    body = ('#!/bin/sh\necho "' + name + ' $1" >> "' + marker + '"\n').encode()
    write(path, body, mode=0o755)
    return sha1_text(body)


def exe(k):
    return ('#!/bin/true\nGame version %d\nbuild %d\n' % (k, 1000 + k)).encode()


def data(k):
    return b'level one\r\nlevel two\rlevel three\n' + ('version %d\n' % k).encode() if k == 1 else \
        b'level one\n\nlevel two\rlevel three\n' + ('version %d\n' % k).encode()


def chain_package(root, compress=False, patches=3, bad_sha_in=None, name_of_app=None):
    """An installed "Game 1.app" and a package whose patch k turns version k
    into version k+1 and renames the bundle "Game k+1.app"."""
    game = root + '/game/Game 1.app'
    write(game + '/Contents/MacOS/Game', exe(1), mode=0o755)
    write(game + '/Contents/Resources/data.txt', data(1), mode=0o644)
    write(game + '/Contents/Resources/old.txt', b'obsolete\n')
    pkg = root + '/pkg'
    marker = root + '/marker'
    pack = compressed if compress else (lambda b: b)
    main_after = script(pkg + '/Scripts/after.sh', 'main-after', marker)
    plist(pkg + '/main.plist', {'NumberOfPatch': patches, 'theApptoPatchName': 'Game', 'windowTitle': 'Game updater',
                                'displayMenu': 'NO', 'Scripts': {'NumberOfScripts': 1,
                                'Script1': {'Name': 'after.sh', 'Checksum': main_after, 'shouldBeLaunchBeforePatching': 0}}})
    for k in range(1, patches + 1):
        folder = pkg + '/Patch%d' % k
        files = {
            'File1': {'type': 'DataForkCmp', 'originalPath': '/Contents/MacOS/Game', 'newPath': '/Contents/MacOS/Game',
                      'SHA1': sha1_text(exe(k)), 'filePosixPermissions': 0o755},
            'File2': {'type': 'DataForkCmp', 'originalPath': '/Contents/Resources/data.txt',
                      'newPath': '/Contents/Resources/data.txt', 'SHA1': sha1_text(data(k))},
        }
        write(folder + '/Data/Contents/MacOS/Game', pack(diff(exe(k), exe(k + 1))))
        write(folder + '/Data/Contents/Resources/data.txt', pack(diff(data(k), data(k + 1))))
        if k == 1:
            files['File3'] = {'type': 'Delete', 'originalPath': '/Contents/Resources/old.txt', 'SHA1': '0'}
        else:
            files['File3'] = {'type': 'Create', 'newPath': '/Contents/Resources/new%d.txt' % k, 'SHA1': '0'}
            write(folder + '/Data/Contents/Resources/new%d.txt' % k, pack(('created by %d\n' % k).encode()))
        if bad_sha_in == k:
            files['File2']['SHA1'] = sha1_text(b'not the file')
        entry = {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(exe(k)),
                 'nameOfApp': name_of_app if name_of_app is not None else 'Game %d.app' % (k + 1),
                 'Compression': 'YES' if compress else 'NO',
                 'NumberOfFile': 3, 'NumberOfSpecialFile': 1,
                 'Special1': {'newPath': '@/Extras/readme%d.txt' % k, 'SHA1': '0'}}
        write(folder + '/Special/@/Extras/readme%d.txt' % k, ('read me %d\n' % k).encode())
        before = script(folder + '/Scripts/before.sh', 'before%d' % k, marker)
        entry.update({'NumberOfScripts': 1, 'Script1': {'Name': 'before.sh', 'Checksum': before,
                                                        'shouldBeLaunchBeforePatching': 1}})
        entry.update(files)
        plist(folder + '/patch.plist', entry)
