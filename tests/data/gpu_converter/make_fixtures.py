#!/usr/bin/python3
"""Writes the block-compressed fixtures of the GPU converter tests and their reference pixels.

Each fixture is a DDS file of seeded random blocks; its reference is what Pillow's DDS decoder
makes of it, stored as raw rows of 8-bit pixels (<name>.rgba: RGBA, <name>.r: one channel,
<name>.rg: red and green, <name>.rgb: RGB). The converter's output is compared against these, so
the expected pixels come from a decoder outside this project.

BC6H holds 16-bit floats (above 1 and, in the signed variant, below 0), but Pillow decodes it into
8-bit RGB: each channel value v becomes floor(min(max(v, 0), 1) * 255), clamped and truncated, with
no tone mapping and no rounding. check_pillow_bc6h_rule() confirms that rule on every 10-bit
endpoint value of both variants before the fixtures are written. Pillow 9.4 departs from the format
in two places: it interpolates between endpoints without the rounding term (the format has
((64 - w) * e0 + w * e1 + 32) >> 6), so about one value in a thousand is one 16-bit float step low;
and in signed blocks it does not sign-extend an endpoint made by adding a delta to the base, so a
negative one comes out as a large positive value. The unsigned fixture uses every mode; the signed
one only modes 10 and 11, whose endpoints are stored whole. Run with Debian's python3-pil:

    /usr/bin/python3 tests/data/gpu_converter/make_fixtures.py
"""
import io
import os
import random
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))

DDSD_FLAGS = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000  # caps, height, width, pixel format, linear size
DDPF_FOURCC = 0x4
DDSCAPS_TEXTURE = 0x1000
DXGI_BC6H_UF16 = 95
DXGI_BC6H_SF16 = 96
DXGI_BC7_UNORM = 98
BC6H_RESERVED_MODES = (0x13, 0x17, 0x1B, 0x1F)
BC6H_WHOLE_ENDPOINT_MODES = (0x1E, 0x03)  # modes 10 (two regions) and 11 (one region)


def dds(width, height, fourcc, payload, dxgi=None):
    header = struct.pack(
        "<4sIIIIIII44xII4s20xI16x",
        b"DDS ", 124, DDSD_FLAGS, height, width, len(payload), 0, 1,
        32, DDPF_FOURCC, fourcc, DDSCAPS_TEXTURE)
    assert len(header) == 128
    if dxgi is not None:
        header += struct.pack("<IIIII", dxgi, 3, 0, 1, 0)  # 2D texture, one element
    return header + payload


def random_blocks(rng, count, block_bytes, bc7=False, bc6h=False, bc6h_modes=None):
    out = bytearray()
    for _ in range(count):
        block = bytearray(rng.getrandbits(8) for _ in range(block_bytes))
        if bc7 and block[0] == 0:
            block[0] = 1 << rng.randrange(8)  # mode bits all clear is a reserved mode
        # BC6H: two mode bits below 2, else five; four five-bit values are reserved.
        while bc6h and (block[0] & 3) >= 2 and (block[0] & 0x1F) in BC6H_RESERVED_MODES:
            block[0] = (block[0] & 0xE0) | rng.getrandbits(5)
        if bc6h_modes:
            block[0] = (block[0] & 0xE0) | rng.choice(bc6h_modes)
        out += block
    return bytes(out)


def bc6h_constant_block(value):
    """A BC6H mode 11 block (10-bit endpoints stored directly) whose every texel is `value`."""
    bits = 0x03  # mode 11
    for i in range(6):  # red, green, blue of both endpoints
        bits |= (value & 0x3FF) << (5 + 10 * i)
    return bits.to_bytes(16, "little")  # indices all 0


def bc6h_endpoint_float(value, signed):
    """The float a 10-bit BC6H endpoint decodes to (unquantised, then scaled to a 16-bit float)."""
    if signed:
        magnitude = abs(value)
        if magnitude == 0:
            q = 0
        elif magnitude >= 511:
            q = 0x7FFF
        else:
            q = ((magnitude << 15) + 0x4000) >> 9
        half = (q * 31) >> 5
        if value < 0:
            half |= 0x8000
    else:
        q = 0 if value == 0 else 0xFFFF if value == 1023 else ((value << 16) + 0x8000) >> 10
        half = (q * 31) >> 6
    return struct.unpack("<e", struct.pack("<H", half))[0]


def check_pillow_bc6h_rule():
    """Pillow's 8-bit value of every 10-bit endpoint is floor(clamp(v, 0, 1) * 255)."""
    for dxgi, signed, values in ((DXGI_BC6H_UF16, False, range(1024)), (DXGI_BC6H_SF16, True, range(-512, 512))):
        for value in values:
            data = dds(4, 4, b"DX10", bc6h_constant_block(value), dxgi)
            image = Image.open(io.BytesIO(data))
            image.load()
            v = bc6h_endpoint_float(value, signed)
            expected = int(min(max(v, 0.0), 1.0) * 255)
            assert image.tobytes()[:3] == bytes([expected] * 3), (dxgi, value, v, image.tobytes()[:3])


def write(name, width, height, fourcc, block_bytes, seed, channels, bc7=False, dxgi=None, bc6h_modes=None):
    rng = random.Random(seed)
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    if bc7:
        dxgi = DXGI_BC7_UNORM
    bc6h = dxgi in (DXGI_BC6H_UF16, DXGI_BC6H_SF16)
    payload = random_blocks(rng, blocks, block_bytes, bc7, bc6h, bc6h_modes)
    data = dds(width, height, b"DX10" if dxgi else fourcc, payload, dxgi)
    path = os.path.join(HERE, name + ".dds")
    with open(path, "wb") as f:
        f.write(data)
    image = Image.open(path)
    image.load()
    assert image.size == (width, height), image.size
    if channels == "rgba":
        pixels = image.convert("RGBA").tobytes()
    elif channels == "rgb":
        assert image.mode == "RGB", image.mode
        pixels = image.tobytes()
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
check_pillow_bc6h_rule()
write("bc6h_uf16_64x64", 64, 64, None, 16, 95, "rgb", dxgi=DXGI_BC6H_UF16)
write("bc6h_sf16_64x64", 64, 64, None, 16, 96, "rgb", dxgi=DXGI_BC6H_SF16, bc6h_modes=BC6H_WHOLE_ENDPOINT_MODES)
