#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of entry_points_fuzzer into fuzz/corpus/entry_points/.

Each seed is a script in the fuzz target's input format (described at the
top of entry_points_fuzzer.cpp). Run it again after changing a seed here.
"""
import pathlib
import struct

POKE, REFUSE, ALLOW, SYMBOL, READS, EVERY_NAME, OPTIONS = range(7)
DISASSEMBLE, STREAM, REF_CODE, REF_DATA, SESSION, REINIT = range(7, 13)
FAITHFUL, REFUSE_ALL, REFUSE_AT_RANDOM, VOLATILE = range(4)


def poke(address, data):
    data = bytes(data)
    return struct.pack("<BHB", POKE, address, len(data)) + data


def refuse(address, count=1):
    return struct.pack("<BHH", REFUSE, address, count)


def allow(address, count=1):
    return struct.pack("<BHH", ALLOW, address, count)


def symbol(address, name, offset=0):
    name = name.encode("latin-1") if isinstance(name, str) else bytes(name)
    return struct.pack("<BHIB", SYMBOL, address, offset & 0xFFFFFFFF, len(name)) + name


def reads(mode, rate=0, seed=0):
    return struct.pack("<BBBB", READS, mode, rate, seed)


def every_name(length, offset=0, dollar=False, scribble=False):
    flags = 1 | (2 if dollar else 0) | (4 if scribble else 0)
    return struct.pack("<BBBI", EVERY_NAME, flags, length, offset & 0xFFFFFFFF)


def options(text):
    text = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return struct.pack("<BH", OPTIONS, len(text)) + text


def disassemble(address):
    return struct.pack("<BI", DISASSEMBLE, address)


def stream(address, count):
    return struct.pack("<BIB", STREAM, address, count)


def ref_code(address):
    return struct.pack("<BI", REF_CODE, address)


def ref_data(address):
    return struct.pack("<BI", REF_DATA, address)


def init():
    return struct.pack("<BB", SESSION, 0)


def term():
    return struct.pack("<BB", SESSION, 1)


def init_null_callbacks():
    return struct.pack("<BB", SESSION, 2)


def init_null_symbol():
    return struct.pack("<BB", SESSION, 3)


def reinit_between(pairs):
    return struct.pack("<BB", REINIT, pairs)


UNPREFIXED = [
    0x00, 0x3E, 0x41, 0x0E, 0x0D, 0x21, 0x00, 0x80, 0x2A, 0x00, 0x80,
    0x3A, 0x00, 0x80, 0x22, 0x00, 0x80, 0x32, 0x00, 0x80, 0x09, 0x29,
    0x96, 0xFE, 0x2C, 0xC3, 0x00, 0x40, 0xCA, 0x00, 0x40, 0xCD, 0x00, 0x05,
    0x18, 0xFE, 0x10, 0x80, 0x20, 0x05, 0xE8, 0xF1, 0xE5, 0xDB, 0x41,
    0xD3, 0xFE, 0x76, 0xE3, 0xE9, 0xF9, 0x08, 0xD9, 0xEB,
]
PREFIXED = [
    0xDD, 0x21, 0x34, 0x12, 0xDD, 0x36, 0xFE, 0x20, 0xFD, 0x7E, 0x00,
    0xDD, 0x66, 0x05, 0xDD, 0x44, 0xDD, 0x29, 0xFD, 0x09, 0xDD, 0x86, 0xFF,
    0xDD, 0xDD, 0x00, 0xDD, 0xFD, 0xFD, 0xE9, 0xDD, 0xE5, 0xDD, 0x18, 0x00,
    0xFD, 0x22, 0x00, 0x80, 0xDD, 0x2A, 0x00, 0x80, 0xDD, 0x34, 0x80,
]
BIT_SHIFT = [
    0xCB, 0x11, 0xCB, 0x7E, 0xCB, 0x30, 0xCB, 0xFF, 0xDD, 0xCB, 0x05, 0x46,
    0xFD, 0xCB, 0xFE, 0xC6, 0xDD, 0xCB, 0x80, 0xFE, 0xDD, 0xCB, 0x05, 0x36,
    0xDD, 0xCB, 0x05, 0x00,
]
EXTENDED = [
    0xED, 0x44, 0xED, 0x46, 0xED, 0xB0, 0xED, 0x52, 0xED, 0x43, 0x00, 0x80,
    0xED, 0x4B, 0x00, 0x80, 0xED, 0x63, 0x34, 0x12, 0xFD, 0xED, 0x6B, 0x00, 0x40,
    0xDD, 0xED, 0x78, 0xDD, 0xED, 0x70, 0x05, 0xFD, 0xED, 0x71, 0xFE,
    0xED, 0x00, 0xED, 0xED, 0xDD, 0xED, 0x44,
]
RESTARTS = [
    0xC7, 0xCF, 0xEF, 0x05, 0xD7, 0x41, 0xD7, 0x4F, 0xD7, 0x20, 0xC0,
    0xD7, 0x6B, 0x83, 0x48, 0x69, 0x0D, 0xD7, 0x85, 0x41, 0x42, 0x07, 0x43, 0x27,
    0xD7, 0x81, 0x27, 0xD7, 0x27, 0xA0, 0x3F, 0xDD, 0xCF,
]
LONG_STREAM = [0xD7] + ([0xBF] + [0] * 31) + ([0xBF] + [0] * 16 + [0x41] * 15) + ([0xBF] + [0] * 31) + [0x00]
WORD_AT_8000 = poke(0x8000, [0x34, 0x12])

SEEDS = {
    "unprefixed": WORD_AT_8000 + poke(0x4000, UNPREFIXED) + stream(0x4000, 40),
    "index_prefixes": WORD_AT_8000 + poke(0x4000, PREFIXED) + options("noop") + stream(0x4000, 20),
    "bit_shift": poke(0x1000, BIT_SHIFT) + stream(0x1000, 8) + options("noill") + stream(0x1000, 8)
    + poke(0x5000, [0xDD, 0xCB]) + refuse(0x5002) + disassemble(0x5000)
    + poke(0x5010, [0xFD, 0xCB, 0x05]) + refuse(0x5013) + disassemble(0x5010),
    "extended": WORD_AT_8000 + poke(0x4000, [0x34, 0x12]) + poke(0x1000, EXTENDED)
    + stream(0x1000, 14) + ref_data(0x1004) + ref_data(0x1010),
    "restart_streams": options("mtx") + poke(0x1000, RESTARTS) + stream(0x1000, 12)
    + poke(0x2000, LONG_STREAM) + disassemble(0x2000)
    + poke(0x3000, [0xD7, 0x84, 0x41]) + refuse(0x3003) + disassemble(0x3000)
    + poke(0xFFFF, [0xEF]) + disassemble(0xFFFF),
    "options": options(" ,noop,,sym mtx ") + disassemble(0) + options("noop,NOILL,mtx")
    + options("op\till") + options("sym," * 60 + "nosym") + options(bytes(range(1, 256)))
    + disassemble(0) + options("") + options(", , ,") + disassemble(0),
    "symbols": WORD_AT_8000 + poke(0x4000, [0x21, 0x00, 0x80, 0x2A, 0x00, 0x80, 0xC3, 0x34, 0x12,
                                            0xED, 0x6B, 0x00, 0x80, 0x18, 0xFE])
    + symbol(0x8000, "b" * 198, -1) + symbol(0x1234, "t" * 197 + "+", 0x12345)
    + symbol(0x4000, "$temp") + symbol(0x400D, "") + stream(0x4000, 5)
    + options("nosym") + stream(0x4000, 5),
    "names_everywhere": poke(0x4000, [0xFD, 0xED, 0x6B, 0x00, 0x80, 0xDD, 0x2A, 0x00, 0x80])
    + WORD_AT_8000 + every_name(198, -0x80000000, scribble=True) + stream(0x4000, 2)
    + every_name(255, 7) + stream(0x4000, 2) + every_name(20, dollar=True) + stream(0x4000, 2),
    "hostile_reads": WORD_AT_8000 + poke(0x4000, UNPREFIXED + EXTENDED)
    + reads(REFUSE_AT_RANDOM, 40, 7) + stream(0x4000, 30)
    + reads(VOLATILE) + stream(0x4000, 30) + reads(REFUSE_ALL) + disassemble(0x4000)
    + ref_code(0x4000) + reads(FAITHFUL) + refuse(0x8000, 2) + disassemble(0x4008),
    "wrap_and_high_bits": poke(0xFFFF, [0x21]) + poke(0x0000, [0x34, 0x12])
    + disassemble(0xFFFF) + disassemble(0x1FFFF) + disassemble(0xFFFF2345)
    + poke(0xFFF0, [0x38, 0x7F]) + ref_code(0xFFF0) + ref_code(0xABCDFFF0) + ref_data(0x7FFFFFFF)
    + refuse(0x0001) + disassemble(0xFFFF),
    "session_sequence": poke(0x4000, [0xC3, 0x00, 0x40, 0x21, 0x00, 0xC0]) + disassemble(0x4000)
    + term() + disassemble(0x4000) + init() + options("noop") + init() + disassemble(0x4000)
    + ref_code(0x4000) + ref_data(0x4003) + init() + init() + term() + stream(0x4000, 2),
    # Options before the first vodis_init of a process, then a session.
    "options_before_init": options("noop,mtx") + options("bad,nosym") + poke(0x4000, RESTARTS)
    + stream(0x4000, 6) + options("sym") + stream(0x4000, 6),
    "null_callbacks": poke(0x4000, UNPREFIXED) + init_null_callbacks() + options("nosym")
    + init_null_symbol() + stream(0x4000, 12) + ref_code(0x4019) + options("sym")
    + stream(0x4000, 4) + init_null_callbacks() + ref_data(0x4005),
    "init_between_calls": WORD_AT_8000 + poke(0x4000, UNPREFIXED + EXTENDED) + reinit_between(13)
    + stream(0x4000, 10) + ref_code(0x4019) + ref_data(0x4005) + options("mtx")
    + poke(0x5000, RESTARTS) + reinit_between(15) + stream(0x5000, 8) + stream(0x5000, 4),
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus" / "entry_points"
    corpus.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (corpus / name).write_bytes(data)


if __name__ == "__main__":
    main()
