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


def tree_digest(*folders):
    """MD5 over every name, link text and file content below the folders."""
    h = hashlib.md5()
    for folder in folders:
        for d, subdirs, files in sorted(os.walk(folder)):
            subdirs.sort()
            for n in sorted(subdirs + files):
                p = os.path.join(d, n)
                h.update(p.encode())
                if os.path.islink(p):
                    h.update(b'->' + os.readlink(p).encode())
                elif os.path.isfile(p):
                    with open(p, 'rb') as f:
                        h.update(f.read())
    return h.hexdigest()


def bounds_case(root, name):
    """A game "game/Game.app" with a sentinel folder "outside" beside it and a
    home folder "home", and a one-patch package whose entry named by the case
    tries to reach outside the target."""
    game = root + '/game/Game.app'
    outside, home = root + '/outside', root + '/home'
    write(game + '/Contents/MacOS/Game', b'v1')
    write(outside + '/keep.txt', b'keep')
    write(outside + '/evil.sh', b'#!/bin/sh\necho ran > "' + outside.encode() + b'/ran"\n', mode=0o755)
    write(home + '/keep.txt', b'home')
    pkg, data = root + '/pkg', root + '/pkg/Patch1'
    patch = {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'v1'), 'nameOfApp': 'Game.app'}
    files, specials, scripts = [], [], []
    if name == 'link_parent_delete':
        os.symlink('../../../outside', game + '/Contents/out')
        files.append({'type': 'Delete', 'originalPath': '/Contents/out/keep.txt', 'SHA1': '0'})
    elif name == 'link_leaf_delete':
        os.symlink('../../../outside/keep.txt', game + '/Contents/leaf')
        files.append({'type': 'Delete', 'originalPath': '/Contents/leaf', 'SHA1': '0'})
    elif name == 'link_parent_create':
        os.symlink('../../../outside', game + '/Contents/out')
        write(data + '/Data/Contents/out/new.txt', b'new')
        files.append({'type': 'Create', 'newPath': '/Contents/out/new.txt', 'SHA1': '0'})
    elif name == 'link_parent_patch':
        os.symlink('../../../outside', game + '/Contents/out')
        write(data + '/Data/Contents/out/keep.txt', diff(b'keep', b'changed\n'))
        files.append({'type': 'DataForkCmp', 'originalPath': '/Contents/out/keep.txt',
                      'newPath': '/Contents/out/keep.txt', 'SHA1': '0'})
    elif name == 'link_leaf_patch':
        os.symlink('../../../outside/keep.txt', game + '/Contents/leaf')
        write(data + '/Data/Contents/leaf', diff(b'keep', b'changed\n'))
        files.append({'type': 'RsrcForkCmp', 'originalPath': '/Contents/leaf', 'newPath': '/Contents/leaf', 'SHA1': '0'})
        files.append({'type': 'DataForkCmp', 'originalPath': '/Contents/leaf', 'newPath': '/Contents/leaf', 'SHA1': '0'})
    elif name == 'planted_create':
        os.makedirs(data + '/Data/Contents')
        os.symlink(outside, data + '/Data/Contents/planted')
        files.append({'type': 'Create', 'newPath': '/Contents/planted', 'SHA1': '0'})
        files.append({'type': 'Create', 'newPath': '/Contents/planted/keep.txt', 'SHA1': '0'})
    elif name == 'planted_special':
        os.makedirs(data + '/Special/@/Extras')
        os.symlink(outside, data + '/Special/@/Extras/planted')
        specials += ['@/Extras', '@/Extras/planted/keep.txt']
    elif name in ('special_parent', 'special_at_at', 'special_home_parent', 'special_at_only', 'special_home_only',
                  'special_relative'):
        specials.append({'special_parent': '@/../outside/keep.txt', 'special_at_at': '@/@/outside/keep.txt',
                         'special_home_parent': '~/../outside/keep.txt', 'special_at_only': '@/',
                         'special_home_only': '~/', 'special_relative': 'outside/keep.txt'}[name])
    elif name == 'special_home_link':
        os.symlink('../outside', home + '/link')
        write(data + '/Special/~/link/keep.txt', b'changed')
        specials.append('~/link/keep.txt')
    elif name == 'special_absolute_link':
        os.symlink('../outside', root + '/game/link')
        write(data + '/Special' + root + '/game/link/keep.txt', b'changed')
        specials.append(root + '/game/link/keep.txt')
    elif name in ('parent_original', 'parent_new', 'parent_checksum', 'parent_name'):
        files.append({'parent_original': {'type': 'Delete', 'originalPath': '/Contents/../../../outside/keep.txt'},
                      'parent_new': {'type': 'Create', 'newPath': '/../../outside/keep.txt'},
                      'parent_checksum': {'type': 'Delete', 'originalPath': '/Contents/MacOS/Game'},
                      'parent_name': {'type': 'DataForkCmp', 'originalPath': '.', 'name': '..'}}[name])
        if name == 'parent_checksum':
            patch['fileToChecksum'] = 'Contents/../../../outside/keep.txt'
    elif name == 'checksum_link':
        os.symlink('../../../outside', game + '/Contents/out')
        patch.update({'fileToChecksum': 'Contents/out/keep.txt', 'md5Checksum': md5(b'keep')})
    elif name == 'checksum_device':
        os.symlink('/dev/zero', game + '/Contents/zero')
        patch['fileToChecksum'] = 'Contents/zero'
    elif name == 'script_path':
        scripts.append({'Name': '../../../outside/evil.sh', 'Checksum': sha1_text(open(outside + '/evil.sh', 'rb').read()),
                        'shouldBeLaunchBeforePatching': 1})
    else:
        raise ValueError(name)
    for i, entry in enumerate(files, 1):
        patch['File%d' % i] = entry
    for j, path in enumerate(specials, 1):
        patch['Special%d' % j] = {'newPath': path, 'SHA1': '0'}
    for k, entry in enumerate(scripts, 1):
        patch['Script%d' % k] = entry
    patch.update({'NumberOfFile': len(files), 'NumberOfSpecialFile': len(specials), 'NumberOfScripts': len(scripts)})
    plist(data + '/patch.plist', patch)
    plist(pkg + '/main.plist', {'NumberOfPatch': 1})


def small_package(root, name='good'):
    """A game "game/Game.app" and a one-patch package that creates a file
    (a "Create" entry with "originalPath" "." and no "name") and deletes the
    game's executable, then the damage the name asks for."""
    import shutil
    game = root + '/game/Game.app'
    write(game + '/Contents/MacOS/Game', b'v1')
    pkg = root + '/pkg'
    main = {'NumberOfPatch': 1, 'windowTitle': 'Updater', 'theApptoPatchName': 'Game'}
    patch = {'fileToChecksum': 'Contents/MacOS/Game', 'md5Checksum': md5(b'v1'), 'nameOfApp': 'Game 2.app',
             'NumberOfFile': 2, 'NumberOfSpecialFile': 0,
             'File1': {'type': 'Create', 'originalPath': '.', 'newPath': '/Contents/new.txt', 'SHA1': '0'},
             'File2': {'type': 'Delete', 'originalPath': '/Contents/MacOS/Game', 'SHA1': '0'}}
    write(pkg + '/Patch1/Data/Contents/new.txt', b'new')
    counts = {'count_patches': (main, 'NumberOfPatch'), 'count_files': (patch, 'NumberOfFile'),
              'count_specials': (patch, 'NumberOfSpecialFile'), 'count_scripts': (patch, 'NumberOfScripts')}
    fmt = plistlib.FMT_XML
    if name in counts:
        counts[name][0][counts[name][1]] = 2000000000
    elif name == 'count_main_scripts':
        main['Scripts'] = {'NumberOfScripts': 2000000000}
    elif name == 'nul_key':
        fmt = plistlib.FMT_BINARY
        patch['File1\u00e9\0'] = {}
    elif name == 'nul_string':
        fmt = plistlib.FMT_BINARY
        patch['fileToChecksum'] = 'Contents/MacOS/Game\u00e9\0x'
    elif name == 'nul_ascii':
        fmt = plistlib.FMT_BINARY
        patch['fileToChecksum'] = 'Contents/MacOS/Game\0x'
    with open(pkg + '/main.plist', 'wb') as f:
        plistlib.dump(main, f)
    os.makedirs(pkg + '/Patch1', exist_ok=True)
    with open(pkg + '/Patch1/patch.plist', 'wb') as f:
        plistlib.dump(patch, f, fmt=fmt)
    binary = plistlib.dumps(main, fmt=plistlib.FMT_BINARY)
    damaged = {'garbage': b'\x8f\x00garbage\xff' * 5, 'truncated': binary[:len(binary) // 2], 'empty': b'',
               'wrong_type': plistlib.dumps([1, 2, 3])}
    if name in damaged:
        write(pkg + '/main.plist', damaged[name])
    elif name.startswith('patch_'):
        write(pkg + '/Patch1/patch.plist', damaged[name[6:]])
    elif name == 'missing':
        shutil.rmtree(pkg)
