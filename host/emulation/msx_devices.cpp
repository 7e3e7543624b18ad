// SPDX-License-Identifier: MIT
#include "emulation/msx_devices.h"

namespace dir80_host {

namespace {

constexpr uint32_t VIDEO_RAM_SIZE = 0x4000;
constexpr uint8_t IDLE_BUS = 0xff;

enum port : uint8_t {
    VDP_DATA = 0x98,
    VDP_CONTROL = 0x99,
    PSG_SELECT = 0xa0,
    PSG_WRITE = 0xa1,
    PSG_READ = 0xa2,
    PPI_A = 0xa8,  // the primary slot register
    PPI_B = 0xa9,  // the keyboard row's keys, a bit each, 0 when pressed
    PPI_C = 0xaa,  // the keyboard row select (bits 0-3), cassette, caps lamp, click
    PPI_CONTROL = 0xab,
};

// The sound chip's I/O port A, register 14, reads the joystick port: six
// lines high for nothing pressed, the keyboard layout bit and the cassette.
constexpr uint8_t PSG_JOYSTICK = 14;

}  // namespace

msx_devices::msx_devices() : video_ram_(VIDEO_RAM_SIZE, 0) {}

uint8_t msx_devices::read(uint8_t port) {
    switch (port) {
        case VDP_DATA: {
            const uint8_t value = read_ahead_;
            read_ahead_ = video_ram_[vram_address_];
            vram_address_ = (vram_address_ + 1) & (VIDEO_RAM_SIZE - 1);
            control_latched_ = false;
            return value;
        }
        case VDP_CONTROL: {
            // The other status bits tell of sprites, which nothing here draws.
            const uint8_t status = frame_flag_ ? 0x80 : 0x00;
            if (frame_flag_ || control_latched_) changed_ = true;
            frame_flag_ = false;
            control_latched_ = false;
            return status;
        }
        case PSG_READ:
            return psg_selected_ == PSG_JOYSTICK ? IDLE_BUS : psg_registers_[psg_selected_];
        case PPI_A:
            return slot_register_;
        case PPI_B:
            return IDLE_BUS;
        case PPI_C:
            return port_c_;
        default:
            return IDLE_BUS;
    }
}

void msx_devices::write(uint8_t port, uint8_t value) {
    changed_ = true;
    switch (port) {
        case VDP_DATA:
            video_ram_[vram_address_] = value;
            read_ahead_ = value;
            vram_address_ = (vram_address_ + 1) & (VIDEO_RAM_SIZE - 1);
            control_latched_ = false;
            break;
        case VDP_CONTROL:
            write_control(value);
            break;
        case PSG_SELECT:
            psg_selected_ = value & 0x0f;
            break;
        case PSG_WRITE:
            psg_registers_[psg_selected_] = value;
            break;
        case PPI_A:
            slot_register_ = value;
            break;
        case PPI_C:
            port_c_ = value;
            break;
        case PPI_CONTROL:
            // Bit 7 clear: set (bit 0) or reset one bit (bits 1-3) of port C.
            if ((value & 0x80) == 0) {
                const uint8_t bit = static_cast<uint8_t>(1u << ((value >> 1) & 7));
                port_c_ = (value & 1) != 0 ? (port_c_ | bit) : (port_c_ & ~bit);
            }
            break;
        default:
            break;
    }
}

// Two bytes: the low byte first, then either a register number with bit 7
// set or the high bits of a video RAM address, bit 6 set for writing; an
// address for reading fetches its first byte ahead.
void msx_devices::write_control(uint8_t value) {
    if (!control_latched_) {
        control_low_ = value;
        control_latched_ = true;
        return;
    }
    control_latched_ = false;
    if ((value & 0x80) != 0) {
        vdp_registers_[value & 7] = control_low_;
        return;
    }
    vram_address_ = static_cast<uint16_t>((value & 0x3f) << 8 | control_low_);
    if ((value & 0x40) == 0) {
        read_ahead_ = video_ram_[vram_address_];
        vram_address_ = (vram_address_ + 1) & (VIDEO_RAM_SIZE - 1);
    }
}

}  // namespace dir80_host
