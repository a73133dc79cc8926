"""Writes chunk-stream and encoding fixtures into the folder given as argv[1].

Independent of the engine's reader: chunk headers are packed here with
struct, section tags come from hashlib.
"""
import hashlib
import os
import struct
import sys


def chunk(tag, version, payload):
    # The size counts the version field and the payload.
    return tag + struct.pack('<II', 4 + len(payload), version) + payload


def string(text):
    return struct.pack('<H', len(text)) + text


def wide(units):
    return struct.pack('<H', len(units)) + b''.join(struct.pack('<H', u) for u in units)


def array(values):
    return struct.pack('<I', len(values)) + b''.join(struct.pack('<I', v) for v in values)


def main(folder):
    files = {
        'ai_chunk.bin': chunk(b'AI  ', 1, b'\xaa\xbb'),
        'nested.bin': chunk(b'QDPL', 3, chunk(b'MASK', 1, struct.pack('<I', 77)) + struct.pack('<H', 5)),
        'list.bin': struct.pack('<I', 3)
        + chunk(b'MOVE', 1, struct.pack('<I', 1234))
        + chunk(b'ZZZZ', 7, b'0123456789')
        + chunk(b'AI  ', 1, b'')
        + struct.pack('<I', 0xDEADBEEF),
        # The header promises 16 payload bytes; only 3 follow.
        'truncated.bin': b'AI  ' + struct.pack('<II', 20, 1) + b'xyz',
        'tag.bin': hashlib.md5(b'RZSprite').digest(),
        'strings.bin': string(b'hello') + string(b'') + string(b'ab\x00cd')
        + wide([0x41, 0xE9, 0x1F600 & 0xFFFF]) + wide([]) + array([]) + array([1, 2, 0xFFFFFFFF]),
        'strings_written.bin': string(b'hello') + string(b'') + wide([0x41, 0xE9, 0xF600]) + array([]) + array([7, 8]),
        # Count 3, but only one element before the end of the file.
        'short_array.bin': struct.pack('<II', 3, 42),
        'scripts.bin': b'\x00' + b'\x01' + string(b'GuardScript') + b'\x01' + string(b'Other'),
        'script_empty.bin': b'\x01' + string(b''),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
