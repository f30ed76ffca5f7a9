/*
 * Checks the SHA-256 helpers against standard test vectors, including a 56-byte message that needs
 * a second padding block. It also checks that incremental Update calls give the same digest as
 * hashing the whole text at once.
 */
#include "core/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace shosei {
namespace {

TEST(Sha256Test, KnownDigestsAndPiecesAddUpToTheWhole) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks of padding: 56 bytes of message.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += static_cast<char>(i * 7);
    TSha256 pieces;
    // 37-byte slices straddle the 64-byte block boundaries, and the last slice is short, since
    // 1000 = 27 * 37 + 1.
    for (size_t at = 0; at < text.size(); at += 37)
        pieces.Update(std::string_view(text).substr(at, 37));
    EXPECT_EQ(pieces.HexDigest(), Sha256Hex(text));
}

} // namespace
} // namespace shosei
