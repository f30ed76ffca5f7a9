#pragma once
// SHA-256 of a byte stream, fed in pieces: tells whether two copies of a data file hold the same bytes
// without keeping either in memory.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shosei {

class TSha256 {
public:
    TSha256();
    void Update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is used up afterwards.
    std::string HexDigest();

private:
    void Block(const unsigned char* block);
    std::array<uint32_t, 8> state_;
    std::array<unsigned char, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

// The digest of the bytes in one call.
std::string Sha256Hex(std::string_view bytes);

} // namespace shosei
