/*
 * Walks a range of addresses upward and hands a line writer one event after another. Without a
 * layout each step decodes an instruction and advances by its length. With a layout, the role of
 * the byte at the current address decides between decoding and a block of data, and two cursors
 * over the sorted labels and notes keep pace with the address. Unloaded gaps are jumped over, and
 * the writer is told where loaded bytes resume.
 */
#include "listing.h"

#include "numbers.h"

namespace dir80_host {

namespace {

// The module writes one line into a buffer of unstated size; its longest
// line stays below 512 characters.
constexpr size_t LINE_BUFFER_SIZE = 1024;

// Walks a list ordered by address along with the loop, which only moves on.
template <typename item>
class address_cursor {
public:
    explicit address_cursor(const std::vector<item>& items) : items_(items) {}

    // Passes the items before address; they have no line of their own.
    void skip_to(uint32_t address) {
        while (next_ < items_.size() && items_[next_].address < address) ++next_;
    }
    bool at(uint32_t address) const {
        return next_ < items_.size() && items_[next_].address == address;
    }
    const item& take() { return items_[next_++]; }

private:
    // Held by reference, so the list must outlive the cursor. It must also be sorted by address,
    // since next_ never moves back.
    const std::vector<item>& items_;
    size_t next_ = 0;
};

uint32_t linear_line(const module_api& module, uint32_t address, char* text, line_writer& writer) {
    int32_t length = 0;
    if (module.disassemble(address, &length, text) == 0) {
        writer.undecodable(address);
        // Advancing by one byte keeps the loop moving; decoding is tried again at the next
        // address.
        return 1;
    }
    writer.instruction(address, text, static_cast<uint32_t>(length), {});
    return static_cast<uint32_t>(length);
}

}  // namespace

void write_lines(const module_api& module, const memory_image& image, const address_range& range,
                 const code_layout* layout, line_writer& writer) {
    static const std::vector<symbol> no_labels;
    static const std::vector<address_note> no_notes;
    address_cursor<symbol> labels(layout ? layout->labels : no_labels);
    address_cursor<address_note> notes(layout ? layout->map->notes : no_notes);
    char text[LINE_BUFFER_SIZE];
    bool in_region = false;
    uint32_t address = range.first;
    // The address has 32 bits, so after 0xffff it becomes 0x10000 rather than wrapping to 0.
    while (address <= range.last) {
        if (!image.loaded(address)) {
            const std::optional<uint32_t> next = image.next_loaded(address);
            if (!next) break;
            // The next loaded byte may lie beyond the range; the loop condition then ends the walk
            // before a region is announced.
            address = *next;
            in_region = false;
            continue;
        }
        if (!in_region) writer.region(address);
        in_region = true;
        if (!layout) {
            address += linear_line(module, address, text, writer);
            continue;
        }

        // Labels that fell inside the previous instruction are dropped here. Without this the
        // cursor would stay on them and miss all later ones.
        labels.skip_to(address);
        while (labels.at(address)) writer.label(labels.take());
        notes.skip_to(address);
        std::string note;
        while (notes.at(address)) note += (note.empty() ? "" : "; ") + notes.take().text;

        const std::vector<byte_role>& roles = layout->map->roles;
        const byte_role role = roles[address];
        if (role == byte_role::instruction_start) {
            int32_t length = 0;
            if (module.disassemble(address, &length, text) != 0) {
                writer.instruction(address, text, static_cast<uint32_t>(length), note);
                address += static_cast<uint32_t>(length);
            } else {
                writer.undecodable(address);
                address += 1;
            }
            continue;
        }
        // Data, or the rest of an instruction that starts before the range
        // or before a wrap: up to the next line that must stand apart.
        uint32_t end = address + 1;
        // Both cursors have passed address, so at(end) tests the next pending label or note
        // without taking it. With data from 0x4000 to 0x4005 and a label at 0x4003, end stops at
        // 0x4003: one block of 3 bytes goes out, and the next pass places the label before the
        // other 3.
        while (end <= range.last && image.loaded(end) && roles[end] == role && !labels.at(end) &&
               !notes.at(end)) {
            ++end;
        }
        if (role == byte_role::instruction_inside) {
            const std::string inside =
                "inside the instruction at " +
                hex16(layout->map->start_covering(static_cast<uint16_t>(address)));
            note = note.empty() ? inside : inside + "; " + note;
        }
        writer.data(address, end - address, note);
        address = end;
    }
}

void list_instructions(const module_api& module, const memory_image& image,
                       const address_range& range, const listing_options& options,
                       std::string& out) {
    listing_writer writer(module, image, options, out);
    write_lines(module, image, range, nullptr, writer);
}

}  // namespace dir80_host
