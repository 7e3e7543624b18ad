/*
 * Turns an input argument into a file name with an optional origin, and the file's content into
 * bytes of the memory image. Loading first settles the format, by the file name if none was
 * chosen, then reads the whole file into memory. From there Intel HEX text goes to its own loader,
 * while binary content is placed as one block at its origin.
 */
#include "input_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "errors.h"
#include "intel_hex.h"
#include "numbers.h"

namespace dir80_host {

input_source parse_input_argument(const std::string& argument) {
    const size_t at = argument.rfind('@');
    // An "@" in front stays part of the name, as splitting there would leave no file name. Only
    // the last "@" counts, so a@b@5 gives the file a@b.
    if (at == std::string::npos || at == 0) return {argument, std::nullopt};
    const std::optional<uint32_t> origin = parse_number(std::string_view(argument).substr(at + 1));
    if (!origin) return {argument, std::nullopt};
    return {argument.substr(0, at), origin};
}

input_format format_for(const std::string& file) {
    const size_t dot = file.rfind('.');
    // A separator after the last dot means the dot belongs to a directory: out.hex/rom is binary.
    if (dot == std::string::npos || file.find_first_of("/\\", dot) != std::string::npos) {
        return input_format::binary;
    }
    std::string extension = file.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* hex : {"hex", "ihx", "ihex", "ihe"}) {
        if (extension == hex) return input_format::intel_hex;
    }
    return input_format::binary;
}

std::string read_file(const std::string& file) {
    const auto fail = [&](const char* what) {
        return input_error(file + ": " + what + ": " + std::strerror(errno));
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                                 std::fclose);
    if (!stream) throw fail("cannot open");
    std::string content;
    char block[65536];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, stream.get())) > 0) {
        content.append(block, count);
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (std::ferror(stream.get())) throw fail("cannot read");
    return content;
}

void load_input(const input_source& input, input_format format, uint32_t default_origin,
                memory_image& image) {
    if (format == input_format::automatic) format = format_for(input.file);
    // This must follow the choice by name, so that an origin on a .hex file is refused under the
    // automatic format too.
    if (format == input_format::intel_hex && input.origin) {
        throw usage_error(input.file +
                          ": an origin applies only to binary input; Intel HEX "
                          "records carry their own addresses");
    }
    const std::string content = read_file(input.file);
    if (format == input_format::intel_hex) {
        load_intel_hex(content, input.file, image);
        return;
    }
    if (content.empty()) throw input_error(input.file + ": the file is empty");
    image.load(input.origin.value_or(default_origin),
               reinterpret_cast<const uint8_t*>(content.data()), content.size(), input.file,
               input.file);
}

}  // namespace dir80_host
