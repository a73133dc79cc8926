"""Seed corpora of the fuzz targets, written by the test fixture writers.

Usage: python3 make_seeds.py OUT_FOLDER TESTS_SUPPORT_FOLDER
Writes OUT_FOLDER/<target>/<name> for every target of fuzz/CMakeLists.txt.
Formats that have a writer in tests/support are written by it; the others
(archive index, description store table, description files, CSV, XML) are
packed here with struct like the tests' own inline writers.
"""
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile


def load(support, name):
    found = importlib.util.spec_from_file_location(name, os.path.join(support, name + '.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def put(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def sound_seeds(out, support):
    # The sound target: a first byte of 0 for the effect bank, 1 for the menu
    # bank, 2 for the level chunk "SND ".
    sound = load(support, 'sound_fixtures')
    effects = sound.bank([
        {'kind': 1, 'id': 10, 'weight': 1, 'variants': [b'rnd_a', b'rnd_b', b'rnd_c']},
        {'kind': 0, 'id': 20, 'variants': [b'wood0', b'wood1']},
        {'kind': 2, 'id': 30, 'name': b'single.wav'},
        {'kind': 7, 'id': 40}])
    menu = sound.bank([{'kind': 0, 'id': 2, 'variants': [b'on', b'off', b'more']},
                       {'kind': 0, 'id': 11, 'variants': [b'slide']}])
    put(out, 'sound', 'effects', b'\x00' + effects)
    put(out, 'sound', 'menu', b'\x01' + menu)
    chunk = sound.sound_chunk([
        sound.sound_source(7, kind=1, near=40, far=300, points=[(10, -20)], near_percent=150, noise=90),
        sound.sound_source(12, active=0, kind=2, delays=(10, 20, 0), glob=1, altitude=0),
        sound.sound_source(3, kind=0, near=1, far=200, points=[(0, 0), (0, 0), (50, 60), (-5, 8)]),
        sound.sound_source(4, kind=3, glob=1, altitude=9)])
    put(out, 'sound', 'sources', b'\x02' + chunk)


def film_seeds(out, support):
    # Small films by ffmpeg through the test writer, and damaged copies: a
    # picture stream with failing packets, a sound stream that yields
    # nothing, a header announcing a frame too large to show.
    writer = [sys.executable, os.path.join(support, 'film_fixtures.py')]
    made = {
        'sound': ['--size', '32x32', '--seconds', '1', '--grain', '0'],
        'silent': ['--size', '32x32', '--rate', '2', '--seconds', '2', '--no-audio', '--grain', '0'],
        # Large enough not to be read whole at its start: at one picture a
        # second its sound cannot start by itself.
        'slow': ['--size', '128x96', '--rate', '1', '--seconds', '5'],
        'voice': ['--no-video', '--seconds', '1', '--channels', '1', '--audio-rate', '22050'],
    }
    damaged = {
        'odd': ['packets', 'sound', 'theora', '--from', '1', '--every', '2'],
        'mute': ['packets', 'slow', 'vorbis'],
        'huge': ['frame', 'silent', '16000', '16000'],
    }
    with tempfile.TemporaryDirectory() as scratch:
        for name, options in made.items():
            subprocess.run(writer + ['make', os.path.join(scratch, name)] + options, check=True)
        for name, (command, source, *rest) in damaged.items():
            subprocess.run(writer + [command, os.path.join(scratch, source), os.path.join(scratch, name)] + rest,
                           check=True)
        for name in list(made) + list(damaged):
            put(out, 'film', name, open(os.path.join(scratch, name), 'rb').read())


def mendrel_seeds(out, support):
    # Property lists and package runs from the patcher's fixture writer; the
    # package target's first byte: 0 the rest is the patch list, 1 main.plist.
    mendrel = load(support, 'mendrel_fixtures')
    cases = [('small', n) for n in ('good', 'count_patches', 'count_files', 'count_specials', 'count_scripts',
                                    'count_main_scripts', 'nul_key', 'nul_string', 'nul_ascii', 'wrong_type',
                                    'truncated')]
    cases += [('bounds', n) for n in ('link_parent_delete', 'planted_create', 'special_parent', 'special_at_at',
                                      'special_home_link', 'parent_name', 'checksum_device', 'script_path')]
    for kind, name in cases:
        with tempfile.TemporaryDirectory() as root:
            os.environ['TMPDIR'] = root
            (mendrel.small_package if kind == 'small' else mendrel.bounds_case)(root, name)
            for which, path in ((0, root + '/pkg/Patch1/patch.plist'), (1, root + '/pkg/main.plist')):
                if os.path.exists(path):
                    data = open(path, 'rb').read()
                    put(out, 'plist', '%s_%s_%d' % (kind, name, which), data)
                    put(out, 'package', '%s_%s_%d' % (kind, name, which), bytes([which]) + data)
    with tempfile.TemporaryDirectory() as root:
        os.environ['TMPDIR'] = root
        mendrel.chain_package(root, patches=1)
        put(out, 'package', 'chain', b'\x00' + open(root + '/pkg/Patch1/patch.plist', 'rb').read())
    # Rich text as the log writer and a word processor make it, and the
    # damaged escapes.
    put(out, 'rtf', 'log', b'{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}'
                           b'{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n'
                           b'\\f0\\fs24 \\cf2 Examining File : \\{a\\}  -> SHA1 Error\\par\n'
                           b'\\cf1 caf\\u233?\\u-10180?\\u-8274?\\tab done\\par\n}\n')
    put(out, 'rtf', 'escapes', b"{\\rtf1 \\u-10180?x\\u-8274?\\'e9\\'-1\\'4g\\'{\\*\\generator w;}\\line\\'")
    put(out, 'rtf', 'description', b'{\\rtf1\\mac{\\info{\\title T}}{\\stylesheet{s}}{\\pict 00ff}'
                                   b'Patch notes\\par {\\b bold} \\u8364? euro\\par}')


def main(out, support):
    chunks = load(support, 'chunk_fixtures')
    graphics = load(support, 'graphics_fixtures')
    sres = load(support, 'sres_writer')
    scb = load(support, 'scb_fixture')
    fonts = load(support, 'font_fixtures')
    sprites = load(support, 'sprite_fixtures')
    levels = load(support, 'level_writer')

    with tempfile.TemporaryDirectory() as scratch:
        chunks.main(scratch)
        for name in sorted(os.listdir(scratch)):
            # The chunk target reads four bytes of operations first.
            for ops in (b'\x00\x12\x34\x56', b'\x33\x33\x22\x22', b'\x45\x67\x45\x67'):
                put(out, 'chunks', name + '.' + ops.hex(), ops + open(os.path.join(scratch, name), 'rb').read())

        for compression in (0, 1, 2):
            for variant in ('', 'truncated', 'overlong', 'short'):
                path = os.path.join(scratch, 'p.pic')
                graphics.sixteen(path, 7, 5, compression, variant)
                put(out, 'sixteen', 'p%d%s' % (compression, variant), open(path, 'rb').read())
        for bits in (8, 16, 24, 32):
            path = os.path.join(scratch, 't.tga')
            graphics.targa(path, bits, 5, 3)
            put(out, 'targa', 't%d' % bits, open(path, 'rb').read())

        scb.main(scratch)
        for name in os.listdir(scratch):
            if name.lower().endswith('.scb'):
                put(out, 'scripts', name, open(os.path.join(scratch, name), 'rb').read())

        # The sprite target: a first byte of 1 and the index's length before
        # the index and the bank; a first byte of 0 and the profile's choice
        # before a script.
        banks = [sprites.random_layout(seed) for seed in (1, 11, 29)]
        banks.append({'stamp': 5, 'palettes': [], 'frames': [
            {'w': 1, 'h': 1, 'palette': 0xFFFF, 'lines': [[0, 0, [5]]]}]})
        for i, layout in enumerate(banks):
            folder = os.path.join(scratch, 'bank%d' % i)
            sprites.write_bank(folder, layout)
            index = open(os.path.join(folder, 'Data', 'Vintrane.dic'), 'rb').read()
            bank = open(os.path.join(folder, 'Data', 'Vintrane.bks'), 'rb').read()
            put(out, 'sprites', 'bank%d' % i, b'\x01' + struct.pack('<H', len(index)) + index + bank)
        script = {'stamp': 5, 'profiles': [
            {'name': 'a', 'largest': [1, 1], 'anchor': [0, 0], 'rows': [
                {'done': 0, 'anchor': [1, 2], 'code': 4, 'frames': [[0, 1, 2, 3, 4, 5], [9, 0, -1, 0, 0, 0]]}]},
            {'name': 'b', 'largest': [3, 4], 'anchor': [5, 6], 'rows': [
                {'done': 1, 'anchor': [0, 0], 'code': 1, 'frames': [[0, 2, 0, 0, 0, 0]]},
                {'done': 0, 'anchor': [0, 0], 'code': 2, 'frames': [[70000, 2, 0, 0, 0, 0]]}]}]}
        path = os.path.join(scratch, 'm.qds')
        sprites.write_qds(path, script)
        for profile in (0, 1):
            put(out, 'sprites', 'script%d' % profile, bytes([0, profile]) + open(path, 'rb').read())
        # Debris: (kind, form) pairs up to 0xFF, then (u16 offset, byte) patches of the saved section.
        made = bytes([1, 1, 12, 1, 17, 3, 14, 4, 18, 2, 7, 1, 13, 1, 0, 5, 6, 0])
        put(out, 'sprites', 'titbits_plain', b'\x02' + made + b'\xff')
        put(out, 'sprites', 'titbits_patched', b'\x02' + made + b'\xff' + struct.pack('<HB', 0, 40)
            + struct.pack('<HB', 4, 30) + struct.pack('<HB', 700, 0xFF))
        put(out, 'sprites', 'titbits_cut', b'\x02' + made + b'\xff' + b'\x80')

        folder = os.path.join(scratch, 'level')
        os.makedirs(folder)
        levels.main(folder)
        for name in sorted(os.listdir(folder)):
            if name.endswith(('.qdp', '.qdm')):
                put(out, 'level', name, open(os.path.join(folder, name), 'rb').read())
        # A mission's chunks come after its level's in the world's walk.
        put(out, 'level', 'rich', open(os.path.join(folder, 'rich.qdp'), 'rb').read() +
            open(os.path.join(folder, 'rich.qdm'), 'rb').read())
        # The path graph target: the graph levels, the broken ones included.
        for name, data in sorted(levels.graph_files().items()):
            put(out, 'pathgraph', name, data)

    # The font target: a first byte of 1 for a bitmap font, 0 for TrueType.
    font_layouts = [
        {'name': 'Mini', 'styles': 3, 'height': 6, 'baseline': 5, 'extra': 1, 'width': 12,
         'chars': [[32, 0, 3, 0, 0], [65, 3, 4, 1, -1], [66, 3, 4, 0, 1]]},
        {'name': 'S', 'version': 300, 'height': 3, 'width': 8, 'chars': [[32, 0, 2, 0, 0]]},
        {'name': 'Z', 'height': 4, 'width': 8, 'compression': 1, 'chars': [[32, 0, 2, 0, 0], [0xE9, 2, 5, 0, 0]]},
        {'name': 'Y', 'height': 4, 'width': 8, 'compression': 2, 'chars': [[0x20AC, 1, 6, -2, 2]]},
    ]
    for i, layout in enumerate(font_layouts):
        put(out, 'fonts', 'native%d' % i, b'\x01' + fonts.native(layout))
    # A picture whose header claims 16383 x 32767 over two bytes of zlib data
    # is refused; so is the font built on it, either picture.
    refused = struct.pack('<HHII', 16383, 32767, 1, 2) + b'\x78\x9c'
    put(out, 'sixteen', 'claim', refused)
    small = fonts.native({'name': 'R', 'height': 2, 'width': 4, 'chars': [[32, 0, 2, 0, 0], [65, 2, 2, 1, 1]]})
    glyphs = 70 + 18 * 2
    alpha = glyphs + 12 + 4 * 2 * 2
    put(out, 'fonts', 'refusedglyphs', b'\x01' + small[:glyphs] + refused + small[alpha:])
    put(out, 'fonts', 'refusedalpha', b'\x03' + small[:alpha] + refused)
    put(out, 'fonts', 'farspacing', b'\x01' + fonts.native(
        {'name': 'F', 'height': 2, 'width': 4, 'extra': 65535, 'chars': [[65, 0, 65535, 65535, -65535]]}))
    put(out, 'fonts', 'truetype', b'\x00' + fonts.truetype({'name': 'T', 'height': 12, 'file': 'nothere',
                                                           'color': 1193046}))

    records = [
        {'type': 'PIC ', 'id': 1, 'flags': 1, 'pictures': [[2, 2, 31]]},
        {'type': 'PICC', 'id': 2, 'pictures': [[2, 1, 5], [1, 1, 6, 'zlib']]},
        {'type': 'BTTN', 'id': 3, 'mask': 5, 'pictures': [[1, 1, 1], [2, 2, 2]]},
        {'type': 'CUR ', 'id': 4, 'cursor_flags': 2, 'hot': [1, 1], 'frame_length': 2, 'pictures': [[2, 2, 9]]},
        {'type': 'TEXT', 'id': 5, 'strings': ['one', 'two']},
        {'type': 'WAVE', 'id': 6, 'names': ['a.ogg']},
        {'type': 'RDO ', 'id': 7, 'mask': 64, 'pictures': [[1, 1, 3]]},
    ]
    for i in range(len(records)):
        chosen = records[i:] + records[:i]
        data = b'SRES' + struct.pack('<II', 256, len(chosen)) + b''.join(sres.record(r) for r in chosen)
        put(out, 'resources', 'r%d' % i, data)

    # The description store: records numbered from a base, with the table of
    # their positions at the end for loading on demand.
    store = [sres.record({'type': 'TEXT', 'id': 40, 'strings': ['one', 'two']}),
             sres.record({'type': 'WAVE', 'id': 41, 'names': ['a.ogg', 'bb.ogg']}),
             sres.record({'type': 'PIC ', 'id': 42, 'pictures': [[2, 2, 7, 'zlib']]})]
    data = b'SRES' + struct.pack('<II', 256, len(store))
    positions = []
    for record in store:
        positions.append(len(data))
        data += record
    table = len(data)
    data += b''.join(struct.pack('<I', p) for p in positions) + struct.pack('<I', table)
    put(out, 'store', 'store', data)

    actor = b'NEUF' + struct.pack('<IIII', 2, 7, 8, 2) + struct.pack('<I3I', 3, 0, 1, 2) + struct.pack('<II', 1, 5)
    put(out, 'descriptions', 'actor', b'\x01' + actor)
    n = 0xFFFFFFFF
    level = struct.pack('<II', 10, 11) + struct.pack('<I', 2) + struct.pack('<III', n, n, 0)
    level += struct.pack('<III3I', 20, 21, 3, 1, 2, 3) + struct.pack('<II2I', 2, 30, 31, 32)
    level += struct.pack('<IIII', 1, 40, 2, 41) + struct.pack('<II', 3, 50)
    put(out, 'descriptions', 'level', b'\x00' + level)

    archive = b'TQDARC\0' + b'\0' * 5 + struct.pack('<I', 3)
    for i, name in enumerate([b'zeta', b'alpha', b'mid']):
        archive += name.ljust(80, b'\0') + struct.pack('<II', 1000 + i, 10 * i)
    put(out, 'archive', 'three', archive)

    put(out, 'csv', 'table', b'name;count,x\r\nfirst;1,2\n\n;empty\nlast,3')
    put(out, 'xml', 'doc', b'<?xml version="1.0"?><Root id="3" on="True" f="1.5*x" name="n" text="t">'
                           b'<Value>42</Value><Item x="-5">2.5</Item><Flag>True</Flag></Root>')
    sound_seeds(out, support)
    film_seeds(out, support)
    mendrel_seeds(out, support)
    element_seeds(out, support)
    kinds_seeds(out, support)
    mobile_seeds(out, support)
    bonus_seeds(out, support)
    npc_seeds(out, support)
    pris_seeds(out, support)
    paths_seeds(out, support)
    target_seeds(out, support)
    sound_save_seeds(out, support)
    ai_save_seeds(out, support)
    soldier_save_seeds(out, support)
    civilian_save_seeds(out, support)


def sound_save_seeds(out, support):
    """The engine's section: the first byte chooses the version (0: 6, 1: 7, 2: 12, 3: 13)."""
    save = load(support, 'sound_save_fixtures')
    first = {6: 0, 7: 1, 12: 2, 13: 3}
    for name, (version, data) in save.sound_save_cases().items():
        put(out, 'sound_save', name, bytes([first[version]]) + data)
    put(out, 'sound_save', 'cut', b'\x03' + save.case('v13')[:200])


def target_seeds(out, support):
    """Save sections of the target writer: without a script (first byte 0) and with one member (1)."""
    target = load(support, 'target_fixtures')
    put(out, 'target', 'plain', b'\x00' + target.save(animation=3, mode=1, flags=9) + bytes(300))
    put(out, 'target', 'member', b'\x01' + target.save(member=99, flags=57) + bytes(300))
    put(out, 'target', 'cut', b'\x00' + target.save()[:40])


def pris_seeds(out, support):
    """Records of characters to rescue from the player-character writer."""
    pc = load(support, 'pc_fixtures')
    records = {
        'plain': {'x': 10, 'y': 20, 'direction': 3, 'action': 0, 'fighter': 7},
        'crouched_script': {'x': 5, 'y': 6, 'action': 7, 'fighter': 7, 'script': 'Rescue'},
        'unknown_fighter': {'x': 1, 'y': 1, 'action': 99, 'fighter': 12345},
        'cut': {'x': 1, 'y': 1, 'cut': 3},
    }
    for name, r in records.items():
        put(out, 'pris', name, pc.record(r))


def mobile_seeds(out, support):
    # Programs (first byte even) from the mobile writer; a save stream (odd)
    # starts with the section's tag.
    mobile = load(support, 'mobile_fixtures')
    elements = load(support, 'element_fixtures')
    programs = {
        'speed': {'directions': [[0, 0]], 'branches': [[[100, 0]]], 'lists': [[[129, 4.5], [128, 7]]]},
        'two_ways': {'directions': [[2, 0], [1, 1]], 'branches': [[[100, 0]], [[100, 1]]],
                     'lists': [[[129, 3.0]], [[130, 8.0, 2]]]},
        'chances': {'directions': [[0, 0]], 'branches': [[[30, 0], [20, 1], [25, 2]]],
                    'lists': [[[131, 3], [133, 2]], [[132], [134, 5]], [[200]]]},
        'cut': {'directions': [[0, 0]], 'branches': [[[100, 0]]], 'lists': [[[129, 2.0]]], 'cut': 2},
    }
    for name, layout in programs.items():
        put(out, 'mobile', 'program_' + name, b'\x00' + mobile.program(layout))
    put(out, 'mobile', 'save_tag', b'\x01' + elements.tag('RZElementMobile') + bytes(64))
    element = elements.element(18)
    put(out, 'mobile', 'fx', b'\x02' + elements.tag('RZElementFX') + b'\xff\xff\x01\x00' + element)
    put(out, 'mobile', 'masked', b'\x03' + elements.tag('RZElementFXMasked') + struct.pack('<f', 0.5) + element)


def bonus_seeds(out, support):
    """The object records of the weapon tests' writer."""
    weapons = load(support, 'weapon_fixtures')
    for name, data in weapons.RECORDS.items():
        put(out, 'bonus', name[:-4], data)


def npc_seeds(out, support):
    """The NPC writer's mission records (first byte 0 soldier, 1 civilian) and
    save sections (2, 3) without the human's section."""
    npc = load(support, 'npc_fixtures')
    put(out, 'npc', 'record_soldier', b'\x00' + npc.actor_part() + npc.npc_part(script='Guard', post=(5, 6, 0xFFFF, 1)))
    put(out, 'npc', 'record_civilian', b'\x01' + npc.actor_part() + npc.npc_part())
    put(out, 'npc', 'save_soldier', b'\x02' + npc.head(talking=npc.NONE))
    put(out, 'npc', 'save_crimes', b'\x03' + npc.head(talking=npc.NONE, crimes=(npc.crime(2, npc.NONE, npc.NONE, 1),)))


def element_seeds(out, support):
    # The first byte picks the section: 0 element (0x80 for version 14),
    # 1 order, 2 order counter, 3 message bus, 4 lock byte.
    elements = load(support, 'element_fixtures')
    put(out, 'elements', 'element', b'\x00' + elements.element(18))
    put(out, 'elements', 'element14', b'\x80' + elements.element(14))
    put(out, 'elements', 'order', b'\x01' + elements.order(7))
    put(out, 'elements', 'order_none', b'\x01' + elements.order(0xFFFFFFFF))
    put(out, 'elements', 'counter', b'\x02' + elements.tag('RZOrder::SerializeStaticStuff') + struct.pack('<I', 9))
    put(out, 'elements', 'bus', b'\x03' + elements.tag('RZMessenger') + struct.pack('<BIB', 1, 1984, 1))
    put(out, 'elements', 'lock', b'\x04\x01')
    sequence_seeds(out, elements)


def sequence_seeds(out, elements):
    # The first byte picks the section: 0 an element (bits 2-4 its kind:
    # plain, damage, generic, interaction, then movement; 0x80 linked), 1 an unlinked
    # sequence, 2 the element counter, 3 the whole manager.
    put(out, 'sequences', 'plain', b'\x00' + elements.sequence_element(False))
    put(out, 'sequences', 'plain_linked', b'\x80' + elements.sequence_element(True))
    put(out, 'sequences', 'damage', b'\x04' + elements.damage(False, orders=0))
    put(out, 'sequences', 'generic', b'\x08' + elements.generic(False, [(9, elements.words(5)), (8, b'')], orders=0))
    put(out, 'sequences', 'interaction', b'\x8c' + elements.interaction(True))
    put(out, 'sequences', 'sequence', b'\x01' + elements.sequence([(0, elements.sequence_element(False, orders=0)),
                                                                    (3, elements.interaction(False, orders=0))]))
    put(out, 'sequences', 'counter', b'\x02' + elements.tag('RZSequenceElement::SerializeStaticStuff') +
        struct.pack('<I', 9))
    put(out, 'sequences', 'manager', b'\x03' + elements.manager_world())
    put(out, 'sequences', 'manager_loop', b'\x03' + elements.manager_world(postponed_of_502=500))
    # There is no level: moves name no gate and no line.
    no_grid = dict(gate=elements.NONE, line=elements.NONE)
    put(out, 'sequences', 'movement', b'\x10' + elements.movement(False, elements.post_seek_sequence(), command=33,
                                                                   orders=1, **no_grid))
    put(out, 'sequences', 'movement_linked', b'\x90' + elements.movement(True, orders=0, **no_grid))
    put(out, 'sequences', 'moves', b'\x01' + elements.sequence([(4, elements.movement(False, orders=0, **no_grid)),
                                                                 (4, elements.movement(False, elements.post_seek_sequence(),
                                                                                       orders=0, **no_grid))]))
    put(out, 'sequences', 'manager_moves', b'\x03' + elements.manager_world(with_move=True, queue=(501, 504),
                                                                             move_gate=elements.NONE,
                                                                             move_line=elements.NONE))


def kinds_seeds(out, support):
    """The soldier's (first byte 0) and the civilian's (1) records of the kinds' writer."""
    kinds = load(support, 'kinds_fixtures')
    for name, data in kinds.records().items():
        put(out, 'kinds', name[:-4], (b'\x00' if name.startswith('soldier') else b'\x01') + data)


def paths_seeds(out, support):
    """The cursor's (first byte 0) and the guide's (1) saves of the patrol path writer."""
    pway = load(support, 'pway_fixtures')
    for name, data in pway.saves().items():
        if name.startswith('cursor'):
            put(out, 'paths', name[:-4], b'\x00' + data)
        elif name.startswith('guide') and 'scripted' not in name:
            put(out, 'paths', name[:-4], b'\x01' + data)


def ai_save_seeds(out, support):
    """The AI writer's sections: per-brain (first byte 0), global (1), stimulus records (2)."""
    ai = load(support, 'ai_fixtures')
    for name, data in ai.files().items():
        op = b'\x01' if name.startswith('global') else b'\x02' if name.startswith('stimulus') else b'\x00'
        put(out, 'ai_save', name[:-4], op + data)


def soldier_save_seeds(out, support):
    """The soldier writer's sections, good and bad."""
    soldier = load(support, 'soldier_fixtures')
    for name, data in soldier.files().items():
        put(out, 'soldier_save', name[:-4], data)


def civilian_save_seeds(out, support):
    """The civilian writer's sections alone; the first byte is the version's choice (odd 8, even 7)."""
    civilian = load(support, 'civilian_save_fixtures')
    for version in (7, 8):
        put(out, 'civilian_save', 'civilian_v%d' % version, bytes([version & 1]) + civilian.civilian(version))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
