// SPDX-License-Identifier: MIT
// Writes 64 KiB of pseudo-random bytes, the same for the same seed on every
// machine (mt19937 is fixed by the C++ standard).
//
//   random_image SEED FILE
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: random_image SEED FILE\n");
        return 2;
    }
    std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::strtoul(argv[1], nullptr, 0)));
    std::vector<unsigned char> bytes(0x10000);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(generator() & 0xff);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
