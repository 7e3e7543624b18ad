// SPDX-License-Identifier: MIT
#include "emulation/rom_tape_trap.h"

#include <array>

namespace dir80_host {

namespace {

// LD-BYTES from its port read to the call of LD-EDGE-1: in a,(0xfe); rra;
// and 0x20; or 0x02; ld c,a; cp a; ret nz; call 0x05e7.
constexpr uint16_t SIGNATURE_START = 0x0562;
constexpr std::array<uint8_t, 13> SIGNATURE = {0xdb, 0xfe, 0x1f, 0xe6, 0x20, 0xf6, 0x02,
                                               0x4f, 0xbf, 0xc0, 0xcd, 0xe7, 0x05};

constexpr uint8_t FLAG_C = 0x01;
constexpr uint8_t FLAG_N = 0x02;
constexpr uint8_t FLAG_PV = 0x04;
constexpr uint8_t FLAG_H = 0x10;
constexpr uint8_t FLAG_Z = 0x40;
constexpr uint8_t FLAG_S = 0x80;
constexpr uint8_t FLAG_BITS_3_5 = 0x28;

uint8_t high(uint16_t pair) { return static_cast<uint8_t>(pair >> 8); }
uint8_t low(uint16_t pair) { return static_cast<uint8_t>(pair); }
uint16_t pair(uint8_t h, uint8_t l) { return static_cast<uint16_t>(h << 8 | l); }

// The flags cp n leaves for a.
uint8_t compare_flags(uint8_t a, uint8_t n) {
    const auto result = static_cast<uint8_t>(a - n);
    uint8_t f = FLAG_N | (n & FLAG_BITS_3_5) | (result & FLAG_S);
    if (result == 0) f |= FLAG_Z;
    if ((a & 0x0f) < (n & 0x0f)) f |= FLAG_H;
    if (((a ^ n) & (a ^ result) & 0x80) != 0) f |= FLAG_PV;
    if (a < n) f |= FLAG_C;
    return f;
}

}  // namespace

bool rom_has_ld_bytes(const machine& memory) {
    for (size_t i = 0; i < SIGNATURE.size(); ++i) {
        if (memory.read(static_cast<uint16_t>(SIGNATURE_START + i)) != SIGNATURE[i]) return false;
    }
    return true;
}

bool deliver_block(processor& cpu, const uint8_t* bytes, size_t length) {
    cpu_registers r = cpu.registers();
    machine& memory = cpu.memory();
    uint8_t a = high(r.af), f = low(r.af);
    uint8_t b = high(r.bc), h = high(r.hl), l = low(r.hl);
    const uint8_t wanted_flag = high(r.af_alt);
    const bool verify = (low(r.af_alt) & FLAG_C) == 0;
    bool loaded = false;

    if (length == 0) {
        l = 1;
        r.af_alt = pair(high(r.af_alt), 1);
        f &= static_cast<uint8_t>(~FLAG_C);
    } else {
        r.af_alt = pair(0x01, 0x45);
        uint8_t parity = bytes[0];
        l = parity;
        size_t done = 0;
        bool failed = parity != wanted_flag;
        if (!failed) {
            const size_t wanted = r.de;
            const size_t count = length - 1 < wanted ? length - 1 : wanted;
            for (; done < count; ++done) {
                const uint8_t value = bytes[1 + done];
                const auto address = static_cast<uint16_t>(r.ix + done);
                if (verify && memory.read(address) != value) break;
                l = value;
                parity ^= value;
                if (!verify) cpu.write(address, value);
            }
            if (done == wanted && done + 1 < length) {
                // The checksum byte, then cp 1: carry for a parity of zero.
                l = bytes[done + 1];
                parity ^= l;
                a = parity;
                f = compare_flags(a, 1);
                b = 0xb0;
                loaded = (f & FLAG_C) != 0;
            } else {
                // The ROM finds no edge of the next byte's first bit.
                l = 1;
                b = 0;
                f = static_cast<uint8_t>(FLAG_Z | FLAG_H | (f & FLAG_C));
                failed = true;
            }
        }
        if (failed) f &= static_cast<uint8_t>(~FLAG_C);
        h = parity;
        r.de = static_cast<uint16_t>(r.de - done);
        r.ix = static_cast<uint16_t>(r.ix + done);
    }
    r.af = pair(a, f);
    r.bc = pair(b, 0x01);
    r.hl = pair(h, l);
    // ret: to SA/LD-RET, or to the caller that entered past its push.
    r.pc = pair(memory.read(static_cast<uint16_t>(r.sp + 1)), memory.read(r.sp));
    r.sp = static_cast<uint16_t>(r.sp + 2);
    cpu.load(r);
    return loaded;
}

}  // namespace dir80_host
