// SPDX-License-Identifier: MIT
#include "sample_images.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>

namespace dir80_bench {

namespace {

// splitmix64: tiny, and its sequence does not depend on the standard
// library, so every build sees the same images.
class prng {
public:
    explicit prng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    uint8_t byte() { return static_cast<uint8_t>(next()); }
    uint16_t word() { return static_cast<uint16_t>(next()); }
    // 0 to n - 1.
    uint8_t below(unsigned n) { return static_cast<uint8_t>(next() % n); }
    template <size_t N>
    uint8_t pick(const uint8_t (&choices)[N]) {
        return choices[next() % N];
    }

private:
    uint64_t state_;
};

// Writes bytes from the start of the image; bytes past its end are dropped,
// so the last instruction may be cut short like any tail of real memory.
class image_writer {
public:
    explicit image_writer(image& out) : out_(out) {}
    bool full() const { return at_ >= out_.size(); }
    void put(unsigned b) {
        if (at_ < out_.size()) out_[at_++] = static_cast<uint8_t>(b);
    }
    void put_word(uint16_t w) {
        put(w & 0xff);
        put(w >> 8);
    }

private:
    image& out_;
    size_t at_ = 0;
};

using emit_fn = void (*)(prng&, image_writer&);
struct weighted_form {
    unsigned weight;
    emit_fn emit;
};

unsigned reg8_not_memory(prng& r) {
    const unsigned field = r.below(7);
    return field == 6 ? 7 : field;
}

void emit_ld_r_r(prng& r, image_writer& w) {
    unsigned op;
    do op = 0x40 | r.below(64);
    while (op == 0x76);
    w.put(op);
}
void emit_ld_r_n(prng& r, image_writer& w) {
    w.put(0x06 | r.below(8) << 3);
    w.put(r.byte());
}
void emit_ld_rr_nn(prng& r, image_writer& w) {
    w.put(0x01 | r.below(4) << 4);
    w.put_word(r.word());
}
void emit_ld_a_memory(prng& r, image_writer& w) {
    w.put(r.below(2) ? 0x3a : 0x32);
    w.put_word(r.word());
}
void emit_ld_hl_memory(prng& r, image_writer& w) {
    w.put(r.below(2) ? 0x2a : 0x22);
    w.put_word(r.word());
}
void emit_push_pop(prng& r, image_writer& w) {
    w.put((r.below(2) ? 0xc5 : 0xc1) | r.below(4) << 4);
}
void emit_call(prng& r, image_writer& w) {
    w.put(r.below(6) ? 0xcd : 0xc4 | r.below(8) << 3);
    w.put_word(r.word());
}
void emit_jp(prng& r, image_writer& w) {
    w.put(r.below(2) ? 0xc3 : 0xc2 | r.below(8) << 3);
    w.put_word(r.word());
}
void emit_relative(prng& r, image_writer& w) {
    static constexpr uint8_t OPS[] = {0x18, 0x18, 0x20, 0x28, 0x30, 0x38, 0x10};
    w.put(r.pick(OPS));
    w.put(r.byte());
}
void emit_ret(prng& r, image_writer& w) { w.put(r.below(2) ? 0xc9 : 0xc0 | r.below(8) << 3); }
void emit_inc_dec_r(prng& r, image_writer& w) {
    w.put((r.below(2) ? 0x04 : 0x05) | r.below(8) << 3);
}
void emit_inc_dec_rr(prng& r, image_writer& w) {
    w.put((r.below(2) ? 0x03 : 0x0b) | r.below(4) << 4);
}
void emit_alu_r(prng& r, image_writer& w) { w.put(0x80 | r.below(64)); }
void emit_alu_n(prng& r, image_writer& w) {
    w.put(0xc6 | r.below(8) << 3);
    w.put(r.byte());
}
void emit_add_hl_rr(prng& r, image_writer& w) { w.put(0x09 | r.below(4) << 4); }
void emit_one_byte(prng& r, image_writer& w) {
    static constexpr uint8_t OPS[] = {0x00, 0x02, 0x07, 0x08, 0x0a, 0x0f, 0x12, 0x17,
                                      0x1a, 0x1f, 0x27, 0x2f, 0x37, 0x3f, 0x76, 0xd9,
                                      0xe3, 0xe9, 0xeb, 0xf3, 0xf9, 0xfb};
    w.put(r.pick(OPS));
}
void emit_cb(prng& r, image_writer& w) {
    w.put(0xcb);
    w.put(r.byte());
}
void emit_rst(prng& r, image_writer& w) { w.put(0xc7 | r.below(8) << 3); }
void emit_port(prng& r, image_writer& w) {
    w.put(r.below(2) ? 0xdb : 0xd3);
    w.put(r.byte());
}

// DD or FD in front of the forms that use ix or iy.
void emit_indexed(prng& r, image_writer& w) {
    w.put(r.below(2) ? 0xdd : 0xfd);
    switch (r.below(9)) {
        case 0:  // ld r,(ix+d)
            w.put(0x46 | reg8_not_memory(r) << 3);
            w.put(r.byte());
            break;
        case 1:  // ld (ix+d),r
            w.put(0x70 | reg8_not_memory(r));
            w.put(r.byte());
            break;
        case 2:  // ld (ix+d),n
            w.put(0x36);
            w.put(r.byte());
            w.put(r.byte());
            break;
        case 3:  // ld ix,nn
            w.put(0x21);
            w.put_word(r.word());
            break;
        case 4:  // push ix, pop ix
            w.put(r.below(2) ? 0xe5 : 0xe1);
            break;
        case 5:  // inc (ix+d), dec (ix+d)
            w.put(r.below(2) ? 0x34 : 0x35);
            w.put(r.byte());
            break;
        case 6:  // alu (ix+d)
            w.put(0x86 | r.below(8) << 3);
            w.put(r.byte());
            break;
        case 7:  // add ix,rr
            w.put(0x09 | r.below(4) << 4);
            break;
        default:  // bit, set, res and shifts of (ix+d)
            w.put(0xcb);
            w.put(r.byte());
            w.put(0x06 | r.below(32) << 3);
            break;
    }
}

void emit_extended(prng& r, image_writer& w) {
    static constexpr uint8_t BLOCK[] = {0xb0, 0xb8, 0xa0, 0xa8, 0xb1, 0xb3, 0x44,
                                        0x4d, 0x56, 0x5e, 0x47, 0x57, 0x67, 0x6f};
    w.put(0xed);
    switch (r.below(4)) {
        case 0:
            w.put(r.pick(BLOCK));
            break;
        case 1:  // sbc hl,rr and adc hl,rr
            w.put((r.below(2) ? 0x42 : 0x4a) | r.below(4) << 4);
            break;
        case 2:  // ld (nn),rr and ld rr,(nn)
            w.put((r.below(2) ? 0x43 : 0x4b) | r.below(4) << 4);
            w.put_word(r.word());
            break;
        default:  // in r,(c) and out (c),r
            w.put((r.below(2) ? 0x40 : 0x41) | reg8_not_memory(r) << 3);
            break;
    }
}

const weighted_form CODE_FORMS[] = {
    {14, emit_ld_r_r},      {8, emit_ld_r_n},   {7, emit_ld_rr_nn},  {4, emit_ld_a_memory},
    {2, emit_ld_hl_memory}, {6, emit_push_pop}, {7, emit_call},      {5, emit_jp},
    {6, emit_relative},     {4, emit_ret},      {6, emit_inc_dec_r}, {3, emit_inc_dec_rr},
    {6, emit_alu_r},        {5, emit_alu_n},    {2, emit_add_hl_rr}, {3, emit_one_byte},
    {4, emit_cb},           {5, emit_indexed},  {2, emit_extended},  {1, emit_rst},
    {1, emit_port},
};

void emit_code(prng& r, image_writer& w) {
    unsigned total = 0;
    for (const weighted_form& form : CODE_FORMS) total += form.weight;
    unsigned choice = static_cast<unsigned>(r.next() % total);
    for (const weighted_form& form : CODE_FORMS) {
        if (choice < form.weight) {
            form.emit(r, w);
            return;
        }
        choice -= form.weight;
    }
}

void emit_text(prng& r, image_writer& w, unsigned count) {
    static constexpr char LETTERS[] = "etaoin shrdlu ETAOIN SHRDLU 0123456789.,:'";
    for (unsigned i = 0; i < count; ++i) {
        // Mostly printable, now and then a control code such as a newline.
        w.put(r.below(12) ? static_cast<uint8_t>(LETTERS[r.below(sizeof LETTERS - 1)]) : 0x0d);
    }
}

// rst 0x10 with one to four commands; every command but the last has its
// more bit set.
void emit_command_stream(prng& r, image_writer& w) {
    constexpr unsigned MORE = 0x20;
    w.put(0xd7);
    const unsigned commands = 1u + r.below(4);
    for (unsigned i = 0; i < commands; ++i) {
        const unsigned more = i + 1 < commands ? MORE : 0;
        switch (r.below(4)) {
            case 0:
            case 1: {  // write string
                const unsigned count = 1u + r.below(16);
                w.put(0x80 | more | count);
                emit_text(r, w, count);
                break;
            }
            case 2:  // vs, sometimes with cls
                w.put(0x40 | more | r.below(16));
                break;
            default:  // write or write bc
                w.put((r.below(2) ? 0x00 : 0xc0) | more | r.below(32));
                break;
        }
    }
}

void emit_restart_with_parameters(prng& r, image_writer& w) {
    switch (r.below(3)) {
        case 0:
            emit_command_stream(r, w);
            break;
        case 1:  // rst 0x28, error code
            w.put(0xef);
            w.put(r.byte());
            break;
        default:
            w.put(0xcf);
            break;
    }
}

}  // namespace

void fill_random(image& out, uint64_t seed) {
    prng r(seed);
    for (uint8_t& b : out) b = r.byte();
}

void fill_code_like(image& out, uint64_t seed) {
    prng r(seed);
    image_writer w(out);
    while (!w.full()) emit_code(r, w);
}

void fill_restart_rich(image& out, uint64_t seed) {
    prng r(seed);
    image_writer w(out);
    while (!w.full()) {
        if (r.below(3) == 0)
            emit_restart_with_parameters(r, w);
        else
            emit_code(r, w);
    }
}

bool fill_from_rom(image& out, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> rom((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
    if (rom.empty()) return false;
    for (size_t at = 0; at < out.size(); ++at) out[at] = rom[at % rom.size()];
    return true;
}

}  // namespace dir80_bench
