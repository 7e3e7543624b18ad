// SPDX-License-Identifier: MIT
// The MSX1's devices behind its I/O ports, as far as a BIOS and a program
// find them: the video processor (a TMS9918: 16 KiB of video RAM, eight
// registers, the status register whose frame flag raises the interrupt
// line until it is read), the sound chip's registers (its I/O port B reads
// as a joystick port with nothing pressed) and the parallel interface (the
// primary slot register, the keyboard row select and rows with no key
// pressed). Every other port reads the idle bus, 0xff.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dir80_host {

class msx_devices {
public:
    msx_devices();

    uint8_t read(uint8_t port);
    void write(uint8_t port, uint8_t value);

    // The primary slot register, as last written (port 0xa8).
    uint8_t slot_register() const { return slot_register_; }
    // A new frame: the video processor sets its frame flag.
    void start_frame() { frame_flag_ = true; }
    // The frame flag raises the interrupt line where register 1 enables it.
    bool interrupt_line() const { return frame_flag_ && interrupts_enabled(); }
    bool interrupts_enabled() const { return (vdp_registers_[1] & 0x20) != 0; }

    // Whether any device's state changed since the last mark.
    bool changed_since_mark() const { return changed_; }
    void mark() { changed_ = false; }

private:
    void write_control(uint8_t value);

    std::vector<uint8_t> video_ram_;
    std::array<uint8_t, 8> vdp_registers_{};
    uint16_t vram_address_ = 0;
    uint8_t read_ahead_ = 0;
    uint8_t control_low_ = 0;
    bool control_latched_ = false;
    bool frame_flag_ = false;
    std::array<uint8_t, 16> psg_registers_{};
    uint8_t psg_selected_ = 0;
    uint8_t slot_register_ = 0;
    uint8_t port_c_ = 0;
    bool changed_ = false;
};

}  // namespace dir80_host
