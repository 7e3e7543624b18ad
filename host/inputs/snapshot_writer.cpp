// SPDX-License-Identifier: MIT
#include "inputs/snapshot_writer.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "inputs/zx_library.h"

namespace dir80_host {

namespace {

constexpr size_t BANK_SIZE = 0x4000;

struct snap_free {
    const spectrum_functions* spectrum;
    void operator()(libspectrum_snap* snap) const { spectrum->snap_free(snap); }
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

void set_registers(const spectrum_functions& spectrum, libspectrum_snap* snap,
                   const cpu_registers& r) {
    spectrum.snap_set_a(snap, static_cast<libspectrum_byte>(r.af >> 8));
    spectrum.snap_set_f(snap, static_cast<libspectrum_byte>(r.af));
    spectrum.snap_set_bc(snap, r.bc);
    spectrum.snap_set_de(snap, r.de);
    spectrum.snap_set_hl(snap, r.hl);
    spectrum.snap_set_a_(snap, static_cast<libspectrum_byte>(r.af_alt >> 8));
    spectrum.snap_set_f_(snap, static_cast<libspectrum_byte>(r.af_alt));
    spectrum.snap_set_bc_(snap, r.bc_alt);
    spectrum.snap_set_de_(snap, r.de_alt);
    spectrum.snap_set_hl_(snap, r.hl_alt);
    spectrum.snap_set_ix(snap, r.ix);
    spectrum.snap_set_iy(snap, r.iy);
    spectrum.snap_set_i(snap, r.i);
    spectrum.snap_set_r(snap, r.r);
    spectrum.snap_set_sp(snap, r.sp);
    spectrum.snap_set_pc(snap, r.pc);
    spectrum.snap_set_iff1(snap, r.iff1 ? 1 : 0);
    spectrum.snap_set_iff2(snap, r.iff2 ? 1 : 0);
    spectrum.snap_set_im(snap, r.interrupt_mode);
}

}  // namespace

std::optional<snapshot_format> snapshot_format_for(const std::string& file) {
    const std::string name = lower(file);
    const auto ends_with = [&](const char* end) {
        const size_t n = std::strlen(end);
        return name.size() > n && name.compare(name.size() - n, n, end) == 0;
    };
    if (ends_with(".z80")) return snapshot_format::z80;
    if (ends_with(".szx")) return snapshot_format::szx;
    return std::nullopt;
}

std::string snapshot_bytes(const spectrum_state& state, snapshot_format format,
                           const std::string& file) {
    const spectrum_functions& spectrum = spectrum_library(file);
    const std::unique_ptr<libspectrum_snap, snap_free> snap(spectrum.snap_alloc(),
                                                            snap_free{&spectrum});
    const bool big = state.kind == machine_kind::spectrum128;
    spectrum.snap_set_machine(snap.get(), big ? LIBSPECTRUM_MACHINE_128 : LIBSPECTRUM_MACHINE_48);
    set_registers(spectrum, snap.get(), state.registers);
    spectrum.snap_set_out_ula(snap.get(), 0x07);
    if (big) spectrum.snap_set_out_128_memoryport(snap.get(), state.port_7ffd);
    for (size_t bank = 0; bank < state.banks.size(); ++bank) {
        const std::vector<uint8_t>& bytes = state.banks[bank];
        if (bytes.size() != BANK_SIZE) continue;
        // The snapshot frees its pages with libspectrum's allocator.
        auto* page = static_cast<libspectrum_byte*>(spectrum.malloc_n(BANK_SIZE, 1));
        std::memcpy(page, bytes.data(), BANK_SIZE);
        spectrum.snap_set_pages(snap.get(), static_cast<int>(bank), page);
    }
    libspectrum_byte* buffer = nullptr;
    size_t length = 0;
    int lost = 0;
    const libspectrum_id_t type =
        format == snapshot_format::z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80 : LIBSPECTRUM_ID_SNAPSHOT_SZX;
    const libspectrum_error error =
        spectrum.snap_write(&buffer, &length, &lost, snap.get(), type, nullptr, 0);
    const std::string message = take_spectrum_library_message();
    if (error != LIBSPECTRUM_ERROR_NONE) {
        spectrum.free(buffer);
        throw std::runtime_error("libspectrum cannot write the snapshot: " + message);
    }
    std::string bytes(reinterpret_cast<const char*>(buffer), length);
    spectrum.free(buffer);
    return bytes;
}

}  // namespace dir80_host
