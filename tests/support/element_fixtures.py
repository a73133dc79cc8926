#!/usr/bin/env python3
"""Writes the saved sections of the element base, orders, the message bus,
sequence elements, sequences and the sequence manager into a folder, field by field with struct, so that the readers and
writers of the game are checked against an independent layout. The element
files hold the element's own part (tag to fade state); the sprite's section
that follows in a save is the sprite writer's own."""

import hashlib
import os
import struct
import sys


def tag(name):
    return hashlib.md5(name.encode('ascii')).digest()


# The element every test builds the same way.
ELEMENT = dict(seen_once=1, creation_id=7, outline_colours=(0x1111, 0x2222, 0x3333, 0x4444, 0x5555),
               outline_colour=3, outline_width=4, active=1, map_delayed=1, delayed=0, origin=0x800,
               delayed_map=(12.5, -3.25), delayed_position=(1.5, 2.5, 3.5), out_of_map=0, displayed=1,
               flag=0x5A, see_me=2, hear_me=1, fade_tick=0x01020304, alpha=0x80 | 40, always_visible=0,
               ever_displayed=1)


def element(version, displayed_again=None, **changes):
    e = dict(ELEMENT, **changes)
    out = tag('RZElement')
    if version > 14:
        out += struct.pack('<B', e['seen_once'])
    out += struct.pack('<I', e['creation_id'])
    out += struct.pack('<5H', *e['outline_colours'])
    out += struct.pack('<IHBBBH', e['outline_colour'], e['outline_width'], e['active'], e['map_delayed'],
                       e['delayed'], e['origin'])
    out += struct.pack('<2f', *e['delayed_map'])
    out += struct.pack('<3f', *e['delayed_position'])
    out += struct.pack('<BBBHH', e['out_of_map'], e['displayed'], e['flag'], e['see_me'], e['hear_me'])
    second = e['displayed'] if displayed_again is None else displayed_again
    out += struct.pack('<IBBBB', e['fade_tick'], e['alpha'], second, e['always_visible'], e['ever_displayed'])
    return out


def fx(patch=0xFFFF, always=1, on_background=1, **changes):
    return tag('RZElementFX') + struct.pack('<HBB', patch, always, on_background) + element(18, origin=0x1001,
                                                                                              **changes)


def fx_masked(rate):
    return tag('RZElementFXMasked') + struct.pack('<f', rate) + element(18, origin=0x1002)


def order(element_id):
    out = tag('RZOrder')
    out += struct.pack('<III', 612, 8, struct.unpack('<I', struct.pack('<f', 2.5))[0])
    out += struct.pack('<BI', 1, 41)
    out += struct.pack('<2f', 100.0, 50.5)
    out += struct.pack('<I', element_id)
    return out


NONE = 0xFFFFFFFF

# The sequence element every sequence test builds the same way; owner is a
# creation id, next/postponed/sequence are the links of a linked element.
SEQ_ELEMENT = dict(command=32, state=3, step=2, priority=11, id=500, posture=1, action_state=2, deletion=1,
                   quick=1, owner=7, orders=1, next=501, postponed=NONE, sequence=9)


def sequence_element(linked, **changes):
    e = dict(SEQ_ELEMENT, **changes)
    out = tag('RZSequenceElement::Serialize')
    out += struct.pack('<7I', e['command'], e['state'], e['step'], e['priority'], e['id'], e['posture'],
                       e['action_state'])
    out += struct.pack('<BBI', e['deletion'], e['quick'], e['owner'])
    out += struct.pack('<I', e['orders'])
    for _ in range(e['orders']):
        out += order(e['owner'])
    if linked:
        out += struct.pack('<3I', e['next'], e['postponed'], e['sequence'])
    return out


def interaction(linked, second=8, **changes):
    return sequence_element(linked, **changes) + struct.pack('<I', second)


def f32(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


# Properties as (field, bytes of the value); the writer sorts them.
def generic(linked, properties, count=None, **changes):
    out = sequence_element(linked, **changes)
    out += struct.pack('<I', len(properties) if count is None else count)
    for field, value in sorted(properties, key=lambda p: p[0]):
        out += struct.pack('<I', field) + value
    return out


def element_ref(creation_id):
    return struct.pack('<I', creation_id)


def words(a=0, b=0, c=0):
    return struct.pack('<3I', a, b, c)


GENERIC_PROPERTIES = [
    (32, struct.pack('<I', 1)),                    # a door: gate index
    (9, words(5)),                                 # a duration
    (0, element_ref(7)),                           # an element
    (5, words(f32(1.5), f32(-2.0), f32(3.25))),    # a 3D point
    (13, words(f32(10.0), f32(20.5))),             # a 2D point
    (6, words(1)),                                 # a bool
    (28, struct.pack('<I', 2)),                    # a line: line index
    (29, struct.pack('<I', NONE)),                 # no line
    (36, struct.pack('<H', 0)),                    # a patch: u16 index
    (4, element_ref(NONE)),                        # no element
]


def damage(linked, stun=100, damage_points=35, factor=0.75, attacker=8, weapon=9, **changes):
    out = sequence_element(linked, **changes)
    out += struct.pack('<IIf', stun, damage_points, factor)
    out += struct.pack('<II', attacker, weapon)
    return out


# A movement element: the base element, its own fields, the post-seek
# sequence (bytes of an unlinked sequence, or None) and, when linked, the
# reserved element link.
MOVEMENT = dict(animation=23, approach=2.5, direction=-1, flags=0x20024, speed=0.8, target=8, gate=1, line=2,
                point=(12.5, -4.0), layer=2, sector=NONE, reserved=NONE, present=None)


def movement(linked, post_seek=None, **changes):
    keys = set(MOVEMENT)
    m = dict(MOVEMENT, **{k: v for k, v in changes.items() if k in keys})
    out = sequence_element(linked, **{k: v for k, v in changes.items() if k not in keys})
    out += struct.pack('<IfiIf', m['animation'], m['approach'], m['direction'], m['flags'], m['speed'])
    out += struct.pack('<III', m['target'], m['gate'], m['line'])
    out += struct.pack('<2fHI', m['point'][0], m['point'][1], m['layer'], m['sector'])
    present = (1 if post_seek is not None else 0) if m['present'] is None else m['present']
    out += struct.pack('<B', present)
    if post_seek is not None:
        out += post_seek
    if linked:
        out += struct.pack('<I', m['reserved'])
    return out


def post_seek_sequence(count=None):
    return sequence([(0, sequence_element(False, id=700, step=1, command=60, orders=0)),
                     (3, interaction(False, id=701, step=2, command=61, orders=0))],
                    launched=0, current_step=0, pending=0, next_index=0, seq_id=12, running=0, count=count)


def sequence(elements, launched=1, current_step=1, pending=1, next_index=1, seq_id=9, running=0, count=None):
    """elements: list of (kind, element bytes)."""
    out = tag('RZSequence')
    out += struct.pack('<B4I', launched, current_step, pending, next_index, seq_id)
    out += struct.pack('<I', len(elements) if count is None else count)
    for kind, data in elements:
        out += struct.pack('<B', kind) + data
    out += struct.pack('<I', running)
    return out


def manager(sequences, queue, order_next=7000, sequence_next=60, element_next=900, count=None):
    out = tag('RZSequenceManager')
    out += tag('RZOrder::SerializeStaticStuff') + struct.pack('<I', order_next)
    out += tag('RZSequence::SerializeStaticStuff') + struct.pack('<I', sequence_next)
    out += tag('RZSequenceElement::SerializeStaticStuff') + struct.pack('<I', element_next)
    out += struct.pack('<I', len(sequences) if count is None else count)
    for data in sequences:
        out += data
    out += struct.pack('<I', len(queue))
    for element_id in queue:
        out += struct.pack('<I', element_id)
    return out


# A world of two sequences: 9 holds elements 500 (plain, running, one
# order) and 501 (generic, new, step 3) with 502 postponed behind 500;
# 10 holds 502 (interaction, postponed) and 503 (damage). Element 501 is
# queued.
def manager_world(queue=(501,), next_of_500=501, sequence_of_503=10, postponed_of_502=NONE, with_move=False,
                  move_gate=0, move_line=1):
    s9 = sequence([(0, sequence_element(True, id=500, state=2, step=1, next=next_of_500, postponed=502,
                                        sequence=9)),
                   (2, generic(True, [(9, words(4))], id=501, state=3, step=3, orders=0, next=NONE,
                               postponed=NONE, sequence=9))],
                  seq_id=9, running=1, next_index=1, pending=1, current_step=1)
    s10_elements = [(3, interaction(True, id=502, state=4, step=1, orders=0, next=503, postponed=postponed_of_502,
                                    sequence=10)),
                    (1, damage(True, id=503, state=3, step=2, orders=0, next=504 if with_move else NONE,
                               postponed=NONE, sequence=sequence_of_503))]
    if with_move:
        # A seek with its post-seek steps, queued, its reserved link naming 500.
        s10_elements.append((4, movement(True, post_seek_sequence(), id=504, state=3, step=3, command=33, owner=8,
                                         orders=1, next=NONE, postponed=NONE, sequence=10, reserved=500,
                                         gate=move_gate, line=move_line)))
    s10 = sequence(s10_elements, seq_id=10, running=0, next_index=1, pending=1, current_step=1)
    return manager([s9, s10], list(queue))


# The actor every actor test saves the same way; current, idle and order are
# the ids of the sequence manager's references.
ACTOR = dict(last_order=0x11223344, full_light=3, last_animation=23, action_state=2, frozen=1, anticollision=1,
             new_order=0, execute_result=4, wait_ticks=25, seek=(40.5, 60.25), seek_layer=2, seek_sector=NONE,
             current=NONE, idle=NONE, order=NONE, just=1, present=None, class_name=b'', class_length=None)


def actor(post_seek=None, **changes):
    """The actor's own part of its section, both tags included; the element
    section that follows is the element writer's."""
    a = dict(ACTOR, **changes)
    out = tag('RZElementActor')
    out += struct.pack('<4I', a['last_order'], a['full_light'], a['last_animation'], a['action_state'])
    out += struct.pack('<3B', a['frozen'], a['anticollision'], a['new_order'])
    out += struct.pack('<2I', a['execute_result'], a['wait_ticks'])
    out += struct.pack('<2fHI', a['seek'][0], a['seek'][1], a['seek_layer'], a['seek_sector'])
    out += struct.pack('<3I', a['current'], a['idle'], a['order'])
    out += struct.pack('<B', a['just'])
    present = (1 if post_seek is not None else 0) if a['present'] is None else a['present']
    out += struct.pack('<B', present)
    if post_seek is not None:
        out += post_seek
    name = a['class_name']
    out += struct.pack('<H', len(name) if a['class_length'] is None else a['class_length']) + name
    out += tag('RZElementActor')
    return out


def actor_record(x=60, y=190, heading=0x13, start=601, obstacle=2, sector=0, layer=0, material=5):
    """The actor part of a character record of the mission file: 22 bytes."""
    return struct.pack('<hhIIHHHI', x, y, heading, start, obstacle, sector, layer, material)


def main():
    folder = sys.argv[1]
    files = {
        'element_v18.bin': element(18),
        'element_v14.bin': element(14),
        'element_shown_then_hidden.bin': element(18, displayed_again=0),
        'element_outline_5.bin': element(18, outline_colour=5),
        'element_alpha_101.bin': element(18, alpha=101),
        'element_other_id.bin': element(18, creation_id=9),
        'fx.bin': fx(),
        'fx_outline_5.bin': fx(outline_colour=5),
        'fx_unknown_patch.bin': fx(patch=3),
        'fx_masked.bin': fx_masked(1000000.0),
        'order.bin': order(7),
        'order_none.bin': order(0xFFFFFFFF),
        'order_static.bin': tag('RZOrder::SerializeStaticStuff') + struct.pack('<I', 5000),
        'messenger.bin': tag('RZMessenger') + struct.pack('<BIB', 1, 1984, 1),
        'messenger_other_marker.bin': tag('RZMessenger') + struct.pack('<BIB', 0, 77, 0),
        'lock_on.bin': struct.pack('<B', 1),
        'lock_off.bin': struct.pack('<B', 0),
        'seq_element_unlinked.bin': sequence_element(False),
        'seq_element_linked.bin': sequence_element(True),
        'seq_interaction.bin': interaction(True),
        'seq_generic.bin': generic(False, GENERIC_PROPERTIES, orders=0),
        'seq_generic_unknown_field.bin': generic(False, [(8, b''), (9, words(5))], orders=0),
        'seq_damage.bin': damage(False, orders=0),
        'seq_sequence_unlinked.bin': sequence([(0, sequence_element(False, id=600, step=1, orders=0)),
                                               (3, interaction(False, id=601, step=1, orders=0)),
                                               (1, damage(False, id=602, step=2, orders=0))],
                                              launched=1, current_step=1, pending=2, next_index=2, seq_id=11,
                                              running=1),
        'seq_sequence_kind4.bin': sequence([(4, movement(False, orders=0, id=610)),
                                            (4, movement(False, post_seek_sequence(), orders=0, id=611, command=33))]),
        'seq_movement.bin': movement(False, post_seek_sequence(), command=33, orders=1),
        'seq_movement_linked.bin': movement(True, orders=0, command=35, gate=NONE, line=NONE, target=NONE,
                                            direction=7, flags=0x400, speed=1.0),
        'seq_movement_present2.bin': movement(False, None, orders=0, present=2),
        'seq_movement_long_post_seek.bin': movement(False, post_seek_sequence(count=0x0FFFFFF0), orders=0),
        'seq_movement_unknown_target.bin': movement(False, orders=0, target=4242),
        'seq_manager_moves.bin': manager_world(with_move=True, queue=(501, 504)),
        'seq_sequence_kind5.bin': sequence([(5, sequence_element(False, orders=0))]),
        'seq_manager.bin': manager_world(),
        'seq_manager_bad_link.bin': manager_world(next_of_500=503, sequence_of_503=9),
        'seq_manager_unknown_queued.bin': manager_world(queue=(501, 777)),
        'seq_manager_empty.bin': manager([], []),
        'seq_manager_loop.bin': manager_world(postponed_of_502=500),
        'actor.bin': actor(),
        'actor_post_seek.bin': actor(post_seek_sequence()),
        'actor_present2.bin': actor(present=2),
        'actor_long_name.bin': actor(class_name=b'Guard', class_length=60000),
        'actor_class.bin': actor(class_name=b'NoSuchGuard'),
        'actor_record.bin': actor_record(),
        'actor_record_none.bin': actor_record(obstacle=0xFFFF, sector=0xFFFF),
        'actor_record_off_area.bin': actor_record(x=10, y=-10),
        'actor_record_wrong_kind.bin': actor_record(obstacle=0),
        'actor_record_no_obstacle.bin': actor_record(obstacle=7),
        'actor_record_no_sector.bin': actor_record(sector=99),
        'actor_record_short.bin': actor_record()[:15],
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
