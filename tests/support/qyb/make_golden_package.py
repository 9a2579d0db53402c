#!/usr/bin/env python3
"""Writes golden/golden_package.qyb: a QYBv3 package of two encrypted blocks
(app core "BRUNDA01", net core "BRUNDN01"), made with hashlib and zlib only,
so that the tests can check the library and the C++ test builder against an
independent computation. Uses the TEST-ONLY secrets of test_secrets.cpp.

Run from this folder: python3 make_golden_package.py
"""
import hashlib
import os
import struct
import zlib


def crc0(data):
    # Package CRC-32: initial value 0, no final XOR.
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def sha(data):
    return hashlib.sha256(data).digest()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


# TEST-ONLY values, the same as in test_secrets.cpp.
KEY = b"TEST-ONLY-BLOCK-KEY-0123456789AB"


def prefix(block_id):
    return (b"TEST-ONLY-PREFIX-" + block_id).ljust(44, b".")


def suffix(block_id):
    return (b"TEST-SUFFIX-" + block_id).ljust(21, b".")


def pattern(count, seed):
    return bytes((i * 7 + seed) & 0xFF for i in range(count))


def encrypt(plaintext, block_id, nonce, filler):
    r = len(plaintext) % 32
    padded = plaintext + filler[r:31] + bytes([32 - r])
    masked = xor(nonce[:32], sha(padded + KEY))
    head = masked + nonce
    response = sha(prefix(block_id) + sha(head) + suffix(block_id))
    header = head + sha(response + KEY)
    counter = int.from_bytes(sha(header + response + KEY), "little")
    out = bytearray(header)
    for offset in range(0, len(padded), 32):
        keystream = sha(counter.to_bytes(32, "little"))
        out += xor(padded[offset:offset + 32], keystream)
        counter = (counter + 1) % (1 << 256)
    return bytes(out)


def app_core_header(version, hw_mask, compat_id, icd):
    body = struct.pack(">I", 1) + bytes(version) + struct.pack(">II", hw_mask, 1) + compat_id + struct.pack(">H", icd)
    return body + struct.pack(">I", crc0(body))


def net_core_header(compat_id):
    body = struct.pack(">I", 1) + compat_id
    return body + struct.pack(">I", crc0(body))


def block(block_id, payload, description):
    head = b"QYBB" + block_id + struct.pack("<II", len(payload), crc0(payload)) + description.ljust(64, b"\0")
    return head + struct.pack("<I", crc0(head)) + payload


COMPAT_ID = bytes(range(0xC0, 0xE0))
APP_PLAIN = app_core_header((3, 7, 1), 0x0000000A, COMPAT_ID, 0x0102) + pattern(1000, 3)
NET_PLAIN = net_core_header(COMPAT_ID) + pattern(77, 11)

blocks = (block(b"BRUNDA01", encrypt(APP_PLAIN, b"BRUNDA01", bytes(range(64)), b"\xA5" * 32), b"golden app core")
          + block(b"BRUNDN01", encrypt(NET_PLAIN, b"BRUNDN01", bytes(range(64, 128)), b"\x3C" * 32), b"golden net core"))

length = 256 + len(blocks)
main = b"QYBF" + struct.pack("<II", 2, length) + b"golden test package".ljust(64, b"\0") + struct.pack("<I", 3) + bytes(108)
main += struct.pack("<I", crc0(main)) + bytes(64)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "golden", "golden_package.qyb"), "wb") as out:
    out.write(main + blocks)
print("golden_package.qyb: %d bytes, sha256 %s" % (length, hashlib.sha256(main + blocks).hexdigest()))
