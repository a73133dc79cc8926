#!/usr/bin/env python3
"""Test films for the cinematic player, made by Debian's ffmpeg (libtheora and
libvorbis), their reference decodes, and damaged copies.

  make OUT [--size WxH] [--rate FPS] [--seconds S] [--no-audio] [--no-video]
           [--audio-rate HZ] [--channels N] [--amplitude A] [--video-streams N]
           [--grain G]
  frames FILM OUT     every picture as raw yuv420p, one after another
  rgb FILM OUT        every picture as raw rgb24, one after another
  pcm FILM OUT        the sound as signed 16-bit little-endian, interleaved
  fpcm FILM OUT       the sound as 32-bit floats, interleaved
  header FILM OUT theora|vorbis
                      the stream's comment header loses its magic; the page
                      checksum is made right again so that only the codec sees it
  packets FILM OUT theora|vorbis [--from K] [--every N]
                      data packets K, K + N, K + 2N, ... of the stream (counted
                      from 0 after its three headers) are marked as header
                      packets, which the codec refuses as data; checksums made right
  frame FILM OUT W H  the Theora header announces a frame of W x H pixels
                      (multiples of 16), the picture filling it
"""
import argparse
import struct
import subprocess
import sys


def ffmpeg(args):
    subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-y'] + args, check=True)


def make(opts):
    w, h = opts.size.split('x')
    inputs, maps, codecs = [], [], []
    if not opts.no_video:
        inputs += ['-f', 'lavfi', '-i', 'testsrc=size=%sx%s:rate=%s:duration=%s' % (w, h, opts.rate, opts.seconds)]
    if not opts.no_audio:
        if opts.amplitude is None:
            source = 'sine=frequency=440:sample_rate=%d:duration=%s' % (opts.audio_rate, opts.seconds)
        else:
            source = 'aevalsrc=%s*sin(2*PI*440*t):s=%d:d=%s' % (opts.amplitude, opts.audio_rate, opts.seconds)
        inputs += ['-f', 'lavfi', '-i', source]
    index = 0
    if not opts.no_video:
        for _ in range(opts.video_streams):
            maps += ['-map', '%d:v' % index]
        # Grain that changes every picture gives the film the bytes of a real
        # one: the player ends a film once its file has been read, and a few
        # kilobytes would be read whole before the first picture.
        codecs += ['-vf', 'noise=alls=%d:allf=t' % opts.grain, '-pix_fmt', 'yuv420p', '-c:v', 'libtheora', '-q:v', '6']
        index += 1
    if not opts.no_audio:
        maps += ['-map', '%d:a' % index]
        codecs += ['-c:a', 'libvorbis', '-ac', str(opts.channels), '-ar', str(opts.audio_rate), '-q:a', '3']
    ffmpeg(inputs + maps + codecs + ['-f', 'ogg', opts.out])


def crc32_ogg(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def pages(data):
    pos = 0
    while pos + 27 <= len(data) and data[pos:pos + 4] == b'OggS':
        segments = data[pos + 26]
        table = data[pos + 27:pos + 27 + segments]
        size = 27 + segments + sum(table)
        yield pos, size
        pos += size


def damage_header(opts):
    data = bytearray(open(opts.film, 'rb').read())
    magic = {'theora': b'\x80theora', 'vorbis': b'\x01vorbis'}[opts.codec]
    serial = None
    for pos, size in pages(data):
        segments = data[pos + 26]
        body = pos + 27 + segments
        page_serial = struct.unpack_from('<I', data, pos + 14)[0]
        if data[pos + 5] & 2:
            if data[body:body + len(magic)] == magic:
                serial = page_serial
            continue
        if serial is None or page_serial != serial:
            continue
        # The stream's first page after its beginning opens the comment header.
        data[body + 1] ^= 0x20
        struct.pack_into('<I', data, pos + 22, 0)
        struct.pack_into('<I', data, pos + 22, crc32_ogg(bytes(data[pos:pos + size])))
        open(opts.out, 'wb').write(data)
        return
    sys.exit('no %s stream' % opts.codec)


def fix_crc(data, pos, size):
    struct.pack_into('<I', data, pos + 22, 0)
    struct.pack_into('<I', data, pos + 22, crc32_ogg(bytes(data[pos:pos + size])))


def stream_serial(data, magic):
    for pos, _ in pages(data):
        body = pos + 27 + data[pos + 26]
        if data[pos + 5] & 2 and data[body:body + len(magic)] == magic:
            return struct.unpack_from('<I', data, pos + 14)[0]
    sys.exit('no such stream')


def damage_packets(opts):
    data = bytearray(open(opts.film, 'rb').read())
    # A Theora data packet has the top bit of its first byte clear, a Vorbis
    # one the low bit; set, the packet reads as a header.
    magic, flag = {'theora': (b'\x80theora', 0x80), 'vorbis': (b'\x01vorbis', 0x01)}[opts.codec]
    serial = stream_serial(data, magic)
    index = 0  # packets begun in this stream, headers included
    for pos, size in pages(data):
        if struct.unpack_from('<I', data, pos + 14)[0] != serial:
            continue
        segments = data[pos + 26]
        table = data[pos + 27:pos + 27 + segments]
        at = pos + 27 + segments
        starts = not data[pos + 5] & 1  # a continued page goes on with a packet
        changed = False
        for lace in table:
            if starts:
                n = index - 3
                if lace > 0 and n >= opts.start and (n - opts.start) % opts.every == 0:
                    data[at] |= flag
                    changed = True
                index += 1
            at += lace
            starts = lace < 255
        if changed:
            fix_crc(data, pos, size)
    open(opts.out, 'wb').write(data)


def huge_frame(opts):
    data = bytearray(open(opts.film, 'rb').read())
    serial = stream_serial(data, b'\x80theora')
    for pos, size in pages(data):
        if struct.unpack_from('<I', data, pos + 14)[0] != serial:
            continue
        body = pos + 27 + data[pos + 26]
        # After the magic and three version bytes: the frame in macroblocks
        # (16 bits each), the picture (24 bits each) and its offset (8 each).
        struct.pack_into('>HH', data, body + 10, opts.width // 16, opts.height // 16)
        data[body + 14:body + 20] = opts.width.to_bytes(3, 'big') + opts.height.to_bytes(3, 'big')
        data[body + 20] = 0
        data[body + 21] = 0
        fix_crc(data, pos, size)
        open(opts.out, 'wb').write(data)
        return


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest='command', required=True)
    m = sub.add_parser('make')
    m.add_argument('out')
    m.add_argument('--size', default='62x46')
    m.add_argument('--rate', default='25')
    m.add_argument('--seconds', default='2')
    m.add_argument('--no-audio', action='store_true')
    m.add_argument('--no-video', action='store_true')
    m.add_argument('--audio-rate', type=int, default=44100)
    m.add_argument('--channels', type=int, default=2)
    m.add_argument('--amplitude', default=None)
    m.add_argument('--video-streams', type=int, default=1)
    m.add_argument('--grain', type=int, default=24)
    for name in ('frames', 'rgb', 'pcm', 'fpcm'):
        d = sub.add_parser(name)
        d.add_argument('film')
        d.add_argument('out')
    c = sub.add_parser('header')
    c.add_argument('film')
    c.add_argument('out')
    c.add_argument('codec', choices=['theora', 'vorbis'])
    k = sub.add_parser('packets')
    k.add_argument('film')
    k.add_argument('out')
    k.add_argument('codec', choices=['theora', 'vorbis'])
    k.add_argument('--from', dest='start', type=int, default=0)
    k.add_argument('--every', type=int, default=1)
    f = sub.add_parser('frame')
    f.add_argument('film')
    f.add_argument('out')
    f.add_argument('width', type=int)
    f.add_argument('height', type=int)
    opts = parser.parse_args()
    if opts.command == 'make':
        make(opts)
    elif opts.command == 'frames':
        ffmpeg(['-i', opts.film, '-map', '0:v:0', '-f', 'rawvideo', '-pix_fmt', 'yuv420p', opts.out])
    elif opts.command == 'rgb':
        ffmpeg(['-i', opts.film, '-map', '0:v:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24', opts.out])
    elif opts.command == 'pcm':
        ffmpeg(['-i', opts.film, '-map', '0:a:0', '-f', 's16le', opts.out])
    elif opts.command == 'fpcm':
        ffmpeg(['-i', opts.film, '-map', '0:a:0', '-f', 'f32le', opts.out])
    elif opts.command == 'packets':
        damage_packets(opts)
    elif opts.command == 'frame':
        huge_frame(opts)
    else:
        damage_header(opts)


if __name__ == '__main__':
    main()
