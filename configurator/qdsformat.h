// The fixed parts of a setup container (.qds): its 32-byte header and the key
// that scrambles the ZIP archive behind it.  Plain C++ without the toolkit, so
// that the native fixture tool builds containers from the very same constants.
//
// The key is a constant of the file format, the same for every container and
// every run; anyone can read it from the program.  It protects nothing and is
// not a secret: it only has to match between writer and reader.
#pragma once

#include <cstddef>
#include <cstring>

namespace qds {

// The 31-character line "Quorvantis 1 Configurator file" with its line feed,
// then a zero byte: 32 bytes in all.
constexpr char kHeader[] = "Quorvantis 1 Configurator file\n";
constexpr std::size_t kHeaderSize = 32;
static_assert(sizeof kHeader == kHeaderSize, "the header is 31 characters and its zero byte");

// The container key, zero-terminated; its length is counted as a string's.
constexpr char kKey[] =
    "\x5A\xC3\x17\x8E\x29\xF4\x61\xB0\x3D\x92\x07\xE5\x4C\xA8\x1B\x76"
    "\xD9\x33\x8F\x0E\x64\xBA\x25\xF1\x58\x9C\x03\x47\xEE\x12\x6D";
constexpr bool keyHasNoZeroByte()
{
    for (std::size_t i = 0; i + 1 < sizeof kKey; ++i)
        if (kKey[i] == 0)
            return false;
    return true;
}
static_assert(sizeof kKey == 32 && keyHasNoZeroByte(), "31 key bytes, none of them zero");

// Scrambles or unscrambles (the same operation) the archive bytes that follow
// the header: byte k is exclusive-ored with key byte k mod the key length.
inline void scramble(unsigned char* bytes, std::size_t count)
{
    const std::size_t keyLength = std::strlen(kKey);
    for (std::size_t k = 0; k < count; ++k)
        bytes[k] ^= static_cast<unsigned char>(kKey[k % keyLength]);
}

} // namespace qds
