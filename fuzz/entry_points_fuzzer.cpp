// SPDX-License-Identifier: MIT
// libFuzzer target: a fuzz input is a script of host actions (memory,
// refusals, symbol answers, option texts, calls of the entry points), run
// against a fresh hostile host. Every call is made twice and checked against
// the module's promises; a broken promise aborts with a message.
//
// Input format: commands one after another, each a tag byte (taken modulo
// the number of commands) and its arguments, little-endian. A command cut
// short by the end of the input is dropped.
//
//   0 poke        address:u16 count:u8 bytes[count]
//   1 refuse      address:u16 count:u16      (wrapping at 0xffff)
//   2 allow       address:u16 count:u16
//   3 symbol      address:u16 offset:u32 length:u8 name[length]
//   4 reads       mode:u8 rate:u8 seed:u8   (faithful, refuse all, refuse
//                                           at random, volatile re-reads)
//   5 every name  flags:u8 length:u8 offset:u32   (bit 0 on, bit 1 "$",
//                                                 bit 2 junk after the NUL)
//   6 options     length:u16 text[length]
//   7 disassemble address:u32
//   8 stream      address:u32 count:u8  (one instruction after the other)
//   9 ref_code    address:u32
//  10 ref_data    address:u32
//  11 session     kind:u8               (0 vodis_init, 1 vodis_term, 2 vodis_init
//                                       with null callbacks, 3 with a null
//                                       symbol callback)
//  12 re-init      count:u8              (vodis_init between the two calls
//                                       of each of the next count % 16 pairs)
//
// The first input of a process meets the module as loaded: flags at their
// load values and no vodis_init yet. Its commands run in that state until
// one needs the decoder; vodis_options is the one entry point a host may
// call before vodis_init, so the session starts only then. A session whose
// callbacks are null is started again before a call would reach them: the
// module may call neither before it renders, nor the symbol callback while
// names are off.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dir80.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/option_model.h"
#include "session/session.h"
#include "support/contract_checks.h"
#include "support/hostile_host.h"

namespace {

using test_support::disassembly;
using test_support::hostile_host;
using test_support::read_mode;
using input_reader = dir80_fuzz::fuzz_input;

[[noreturn]] void broken(const std::string& what, uint32_t address) {
    std::fprintf(stderr, "broken promise at address 0x%x: %s\n", address, what.c_str());
    std::abort();
}

// What the module's callbacks are, as far as the harness knows. Process-wide,
// as the module's session is.
enum class callbacks : uint8_t { none_yet, hostile, null_both, null_symbol };
callbacks installed = callbacks::none_yet;

struct run {
    explicit run(hostile_host* fresh) : host(fresh) {}
    hostile_host* host;
    option_model options;
    // Pairs of calls still to be made with a new session between them; a
    // session costs a table, so only a few.
    unsigned reinit_pairs = 0;
    // Set DIR80_FUZZ_TRACE to see every line while replaying an input.
    const bool trace = std::getenv("DIR80_FUZZ_TRACE") != nullptr;

    void init(callbacks kind) {
        const bool null_memory = kind == callbacks::null_both;
        const bool null_symbol = kind != callbacks::hostile;
        int32_t reserved = 0x13572468;
        const int result = vodis_init(null_memory ? nullptr : &hostile_host::read_mem,
                                      null_symbol ? nullptr : &hostile_host::get_symbol, &reserved);
        if (result != 1) broken("vodis_init returned " + std::to_string(result), 0);
        if (reserved != 0x13572468) broken("vodis_init changed the host's integer", 0);
        host->install();
        installed = kind;
    }

    // Before a call that renders or looks up a reference: a session whose
    // callbacks that call may use.
    void ready_for_call() {
        if (installed == callbacks::hostile) return;
        if (installed == callbacks::null_symbol && options.sym == 0) return;
        init(callbacks::hostile);
    }

    // Disassembles twice and checks both calls; returns the first.
    disassembly disassemble(uint32_t address) {
        ready_for_call();
        const bool column = options.op != 0;
        disassembly first = test_support::disassemble_logged(*host, address, '\x5a');
        if (trace)
            std::fprintf(stderr, "0x%08x %d %d \"%s\"\n", address, first.result, first.length,
                         first.result ? first.line().c_str() : "");
        std::string why = test_support::check_disassembly(*host, first, column);
        if (!why.empty())
            broken(first.result ? why + " in \"" + first.line() + "\"" : why, address);
        if (reinit_pairs > 0) {
            --reinit_pairs;
            init(installed);
        }
        const disassembly second = test_support::disassemble_logged(*host, address, '\xa5');
        why = test_support::check_disassembly(*host, second, column);
        if (why.empty()) why = test_support::check_same_answer(first, second);
        if (!why.empty()) broken(why, address);
        return first;
    }

    void reference(test_support::reference_entry entry, uint32_t address) {
        ready_for_call();
        const test_support::reference first = test_support::query_logged(*host, entry, address);
        std::string why = test_support::check_reference(first);
        if (why.empty()) {
            if (reinit_pairs > 0) {
            --reinit_pairs;
            init(installed);
        }
            const test_support::reference second =
                test_support::query_logged(*host, entry, address);
            why = test_support::check_reference(second);
            if (why.empty()) why = test_support::check_same_answer(first, second);
        }
        if (!why.empty()) broken(why, address);
    }

    void apply_options(const std::string& bytes) {
        // The text up to its first NUL, in a heap block of exactly its size,
        // so that the sanitizer sees a read past the NUL.
        const size_t size = std::strlen(bytes.c_str()) + 1;
        const std::unique_ptr<char[]> text(new char[size]);
        std::memcpy(text.get(), bytes.c_str(), size);
        static const char* const UNSET = "unset";
        const char* message = UNSET;
        const int result = vodis_options(text.get(), &message);
        const int expected = options.apply(text.get());
        if (result != expected) broken("option text gave result " + std::to_string(result), 0);
        if (result == 1 && message != UNSET) broken("a good option text stored a message", 0);
        if (result == 0 && (message == UNSET || std::strcmp(message, OPTION_MESSAGE) != 0))
            broken("a bad option text stored no message or another one", 0);
        if (dir80::opt_sym != options.sym || dir80::opt_op != options.op ||
            dir80::opt_ill != options.ill || dir80::opt_mtx != options.mtx)
            broken("option flags differ from the words applied", 0);
    }

    bool step(input_reader& in) {
        uint8_t tag;
        if (!in.u8(tag)) return false;
        uint8_t a, b, c;
        uint16_t address16, count16;
        uint32_t address, value;
        switch (tag % 13) {
            case 0: {
                if (!in.u16(address16) || !in.u8(a)) return false;
                const std::string bytes = in.bytes(a);
                for (char byte : bytes) host->memory[address16++] = static_cast<uint8_t>(byte);
                return true;
            }
            case 1:
            case 2:
                if (!in.u16(address16) || !in.u16(count16)) return false;
                for (uint32_t i = 0; i < count16; ++i)
                    host->refused.set((address16 + i) & 0xffff, tag % 13 == 1);
                return true;
            case 3: {
                if (!in.u16(address16) || !in.u32(value) || !in.u8(a)) return false;
                host->name(address16, in.bytes(a), static_cast<int32_t>(value));
                return true;
            }
            case 4:
                if (!in.u8(a) || !in.u8(b) || !in.u8(c)) return false;
                host->mode = static_cast<read_mode>(a % 4);
                host->refusal_rate = b;
                host->seed = c;
                return true;
            case 5:
                if (!in.u8(a) || !in.u8(b) || !in.u32(value)) return false;
                host->name_every_address = (a & 1) != 0;
                host->generated_dollar = (a & 2) != 0;
                host->scribble_after_name = (a & 4) != 0;
                host->generated_name_length = b;
                host->generated_offset = static_cast<int32_t>(value);
                return true;
            case 6:
                if (!in.u16(count16)) return false;
                apply_options(in.bytes(count16));
                return true;
            case 7:
                if (!in.u32(address)) return false;
                disassemble(address);
                return true;
            case 8:
                if (!in.u32(address) || !in.u8(a)) return false;
                for (int i = 0; i < a; ++i) {
                    const disassembly d = disassemble(address);
                    address += d.result ? static_cast<uint32_t>(d.length) : 1u;
                }
                return true;
            case 9:
                if (!in.u32(address)) return false;
                reference(&vodis_ref_code, address);
                return true;
            case 10:
                if (!in.u32(address)) return false;
                reference(&vodis_ref_data, address);
                return true;
            case 11:
                if (!in.u8(a)) return false;
                session(a % 4);
                return true;
            default:
                if (!in.u8(a)) return false;
                reinit_pairs = a % 16u;
                return true;
        }
    }

    void session(unsigned kind) {
        switch (kind) {
            case 1:
                // Outside a session, only vodis_options and vodis_init may come.
                if (installed == callbacks::none_yet) init(callbacks::hostile);
                vodis_term();
                return;
            case 2:
                init(callbacks::null_both);
                return;
            case 3:
                init(callbacks::null_symbol);
                return;
            default:
                init(callbacks::hostile);
                return;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One host for all inputs, made afresh in place: 200 KB allocated and
    // freed per input would only fill the sanitizer's quarantine.
    static hostile_host* const host = new hostile_host();
    *host = hostile_host();
    run r(host);
    if (installed == callbacks::none_yet) {
        // A fresh process image: the flags hold their load values.
        if (dir80::opt_sym != r.options.sym || dir80::opt_op != r.options.op ||
            dir80::opt_ill != r.options.ill || dir80::opt_mtx != r.options.mtx)
            broken("the flags of a fresh module are not the load values", 0);
    } else {
        // Flags outlive a session, so each input starts from the load values.
        r.apply_options(option_model::LOAD_VALUES);
        // A session holds nothing but the callbacks and its table, which
        // never changes: building the table is most of the cost of an
        // input, so a session with the hostile callbacks is kept.
        if (installed == callbacks::hostile)
            r.host->install();
        else
            r.init(callbacks::hostile);
    }
    input_reader in(data, size);
    while (r.step(in)) {
    }
    return 0;
}
