// The two character sets of text from the amplifier: UTF-8, which this
// program writes, and Windows-1252, in which older configurators stored
// names.  Both are fixed tables, the same under every Windows language.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

// True when the bytes are UTF-8 as the standard defines it: every sequence
// complete and of its shortest form, no encoded surrogate (U+D800 to
// U+DFFF), no code point above U+10FFFF.  Bytes that only look like UTF-8
// are not.
bool isStrictUtf8(const char* bytes, size_t size);
inline bool isStrictUtf8(const std::string& bytes) { return isStrictUtf8(bytes.data(), bytes.size()); }

// The character of one Windows-1252 byte.  The five bytes that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their value, as
// Windows' own conversion gives them.
wchar_t windows1252Char(unsigned char byte);

// The bytes as Windows-1252 text, byte for byte.
wxString windows1252Text(const std::string& bytes);

// The bytes as UTF-8 text; false when they are not strictly UTF-8 (`text`
// then stays as it was).  No bytes give empty text.
bool decodeUtf8(const std::string& bytes, wxString* text);

// Bytes from the amplifier as text: UTF-8 when they strictly are, else
// Windows-1252 byte for byte (names stored by older configurators are in
// the Windows code page of their time).
wxString utf8OrWindows1252Text(const std::string& bytes);
