#!/usr/bin/python3
"""Writes the block-compressed fixtures of the GPU converter tests and their reference pixels.

Each fixture is a DDS file of seeded random blocks; its reference is what Pillow's DDS decoder
makes of it, stored as raw rows of 8-bit pixels (<name>.rgba: RGBA, <name>.r: one channel,
<name>.rg: red and green). The converter's output is compared against these, so the expected
pixels come from a decoder outside this project. Run with Debian's python3-pil:

    /usr/bin/python3 tests/data/gpu_converter/make_fixtures.py
"""
import os
import random
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

DDSD_FLAGS = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000  # caps, height, width, pixel format, linear size
DDPF_FOURCC = 0x4
DDSCAPS_TEXTURE = 0x1000
DXGI_BC7_UNORM = 98


def dds(width, height, fourcc, payload, dxgi=None):
    header = struct.pack(
        "<4sIIIIIII44xII4s20xI16x",
        b"DDS ", 124, DDSD_FLAGS, height, width, len(payload), 0, 1,
        32, DDPF_FOURCC, fourcc, DDSCAPS_TEXTURE)
    assert len(header) == 128
    if dxgi is not None:
        header += struct.pack("<IIIII", dxgi, 3, 0, 1, 0)  # 2D texture, one element
    return header + payload


def random_blocks(rng, count, block_bytes, bc7=False):
    out = bytearray()
    for _ in range(count):
        block = bytearray(rng.getrandbits(8) for _ in range(block_bytes))
        if bc7 and block[0] == 0:
            block[0] = 1 << rng.randrange(8)  # mode bits all clear is a reserved mode
        out += block
    return bytes(out)


def write(name, width, height, fourcc, block_bytes, seed, channels, bc7=False):
    rng = random.Random(seed)
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    payload = random_blocks(rng, blocks, block_bytes, bc7)
    data = dds(width, height, b"DX10" if bc7 else fourcc, payload, DXGI_BC7_UNORM if bc7 else None)
    path = os.path.join(HERE, name + ".dds")
    with open(path, "wb") as f:
        f.write(data)
    image = Image.open(path)
    image.load()
    assert image.size == (width, height), image.size
    if channels == "rgba":
        pixels = image.convert("RGBA").tobytes()
    elif channels == "r":
        pixels = image.getchannel(0).tobytes()
    else:
        pixels = image.getchannel(0).tobytes(), image.getchannel(1).tobytes()
        pixels = bytes(b for pair in zip(*pixels) for b in pair)
    with open(os.path.join(HERE, name + "." + channels), "wb") as f:
        f.write(pixels)


write("bc1_64x64", 64, 64, b"DXT1", 8, 1, "rgba")
write("bc3_64x64", 64, 64, b"DXT5", 16, 3, "rgba")
write("bc4_64x64", 64, 64, b"ATI1", 8, 4, "r")
write("bc5_64x64", 64, 64, b"ATI2", 16, 5, "rg")
write("bc7_64x64", 64, 64, None, 16, 7, "rgba", bc7=True)
write("bc7_5x3", 5, 3, None, 16, 53, "rgba", bc7=True)
