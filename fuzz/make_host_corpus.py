#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpora of the host's fuzz targets into fuzz/corpus/:
intel_hex, symbol_file, numbers and pipeline. Each seed is written out here
in full (the Intel HEX and symbol seeds follow what pasmo and z80asm write,
as in samples/); run the script again after changing one.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def record(address, kind, data=b""):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + (body + bytes([-sum(body) & 0xFF])).hex().upper()


def hex_file(*records):
    return ("\n".join(records) + "\n").encode()


END = record(0, 1)
PROGRAM = bytes.fromhex("3156402138401100 80cd214032444076 18fdc9")

INTEL_HEX = {
    "program": hex_file(record(0x4000, 0, PROGRAM[:16]), record(0x4010, 0, PROGRAM[16:]), END),
    "crlf_and_blank_lines": (record(0, 0, b"\x00\x01\x02") + "\r\n\r\n" + END + "\r\n").encode(),
    "extended_segment": hex_file(record(0, 2, b"\x01\x00"), record(0x0010, 0, b"\xc3\x00\x10"), END),
    "extended_linear_zero": hex_file(record(0, 4, b"\x00\x00"), record(0xFFFE, 0, b"\x21\x00"), END),
    "start_records": hex_file(record(0, 3, b"\x00\x00\x40\x00"), record(0, 5, b"\x00\x00\x40\x00"),
                              record(0x100, 0, b"\x76"), END),
    "full_record": hex_file(record(0x8000, 0, bytes(range(255))), END),
    "data_after_end": hex_file(record(0, 0, b"\x00"), END, "garbage that is never read"),
    "no_end": hex_file(record(0, 0, b"\x00")),
    "bad_checksum": b":0100000000FE\n" + END.encode() + b"\n",
}

SYMBOLS = {
    # samples/sample.sym, as pasmo writes it.
    "pasmo": (pathlib.Path(__file__).resolve().parent.parent / "samples" / "sample.sym").read_bytes(),
    "z80asm": b"start:\tequ $4000\nloop:\tequ $4005\n; a comment\n\nend_of_text: EQU $40ff\n",
    "assignments": b"screen = 0x4000\nattrs = 22528\nbuffer = 8000h ; the buffer\n",
    "odd_names": b"$temp EQU 01000H\n.local = 0x10\n?q = 1\n@at = 2\nld = 3\nHL = 4\n",
    "twice": b"start = 0x4000\nstart = 0x4001\nstart = 0x4000\nother = 0x4000\n",
    "long_name": b"n" * 198 + b" = 0x1234\n" + b"m" * 199 + b" = 0x1234\n",
    "bad_value": b"big = 0x10000\n",
    "binary": bytes(range(256)),
}

NUMBERS = {
    "hex_prefix": b"\x000x4000", "dollar": b"\x00$ffff", "suffix": b"\x0004000H",
    "decimal": b"\x0016384", "too_big": b"\x004294967296", "max": b"\x000xFFFFFFFF",
    "empty_prefix": b"\x000x", "argument": b"\x01rom.bin@0x8000",
    "argument_at_only": b"\x01@0x10", "argument_not_number": b"\x01mail@example.com",
    "range_start_end": b"\x02" + struct.pack("<BHHBHHI", 1, 0x4000, 0x100, 3, 0x4000, 0x40ff, 0),
    "range_length": b"\x02" + struct.pack("<BHHHHBHHI", 2, 0, 0x10, 0x8000, 0x10, 5, 0x8000, 0, 16),
    "range_outside": b"\x02" + struct.pack("<BHHBHHI", 1, 0x100, 0x10, 9, 0x0050, 0, 0),
}

ASM, REFS, NO_BYTES, NO_NAMES, NO_ANNOTATIONS, MTX, DATA_LABELS, SYMBOL_FILE = (1 << i for i in range(8))
BINARY_AT_ORIGIN, BINARY_AT_SUFFIX, INTEL_HEX_TEXT, TWO_BINARIES = range(4)
WRITE_SYMBOLS, WRITE_CTL, NO_GUESS, NO_XREFS, LINEAR, HTML = (1 << i for i in range(2, 8))


def pipeline(flags, image_kind, image, range_kind=0, reach=None, entries=(), origin=0,
             second_origin=0, start=0, end=0, options=None, symbols=None, force_binary=False,
             outputs=0):
    layout = image_kind | range_kind << 2 | (0x10 if reach is not None else 0) | len(entries) << 5
    extra = (1 if options is not None else 0) | (2 if force_binary else 0) | outputs
    if symbols is not None:
        flags |= SYMBOL_FILE
    out = struct.pack("<BBBHHHHH", flags, layout, extra, origin, second_origin, start, end,
                      reach or 0)
    out += b"".join(struct.pack("<H", e) for e in entries)
    if options is not None:
        out += struct.pack("<B", len(options)) + options
    if symbols is not None:
        out += struct.pack("<H", len(symbols)) + symbols
    return out + image


CODE = bytes.fromhex("3156402138401100 80cd0c4032444076 18fd0600 7eb7280412231318f778c9")
RESTARTS = bytes.fromhex("d7bf" + "00" * 31 + "bf" + "41" * 31 + "00c7cfef05")
PIPELINE = {
    "listing": pipeline(0, BINARY_AT_ORIGIN, CODE, origin=0x4000),
    "traced_with_symbols": pipeline(REFS | DATA_LABELS, BINARY_AT_SUFFIX, CODE, origin=0x4000,
                                    entries=(0x4000,), symbols=SYMBOLS["z80asm"], reach=0x10),
    "source": pipeline(ASM | DATA_LABELS, BINARY_AT_ORIGIN, CODE, origin=0x4000,
                       entries=(0x4000, 0x400c), symbols=SYMBOLS["odd_names"]),
    "source_restarts": pipeline(ASM | MTX, BINARY_AT_ORIGIN, RESTARTS, entries=(0,)),
    "intel_hex": pipeline(NO_BYTES | NO_NAMES, INTEL_HEX_TEXT, INTEL_HEX["program"],
                          range_kind=2, start=0x4000, end=0x4008),
    "two_files": pipeline(ASM, TWO_BINARIES, CODE + CODE, origin=0xffe0, second_origin=0,
                          entries=(0xffe0,)),
    "range_length": pipeline(NO_ANNOTATIONS, BINARY_AT_ORIGIN, CODE, origin=0x100,
                             range_kind=3, start=0x104, end=8),
    "options": pipeline(0, BINARY_AT_ORIGIN, RESTARTS, options=b"mtx,noop", force_binary=True),
    "bad_options": pipeline(0, BINARY_AT_ORIGIN, CODE, options=b"x" * 200),
    "every_output": pipeline(DATA_LABELS, BINARY_AT_ORIGIN, CODE, origin=0x4000, entries=(0x4000,),
                             symbols=SYMBOLS["twice"], outputs=WRITE_SYMBOLS | WRITE_CTL | NO_XREFS),
    "html_page": pipeline(0, BINARY_AT_ORIGIN, CODE, origin=0x4000, entries=(0x4000,),
                          symbols=SYMBOLS["odd_names"], outputs=HTML | NO_GUESS),
    "linear_source": pipeline(ASM, BINARY_AT_ORIGIN, RESTARTS, outputs=LINEAR | WRITE_SYMBOLS),
}


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main():
    write("intel_hex", INTEL_HEX)
    write("symbol_file", SYMBOLS)
    write("numbers", NUMBERS)
    write("pipeline", PIPELINE)


if __name__ == "__main__":
    main()
