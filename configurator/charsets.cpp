#include "charsets.h"

namespace {

// Windows-1252 from 0x80 to 0x9F; every other byte is the code point of
// the same value.
const wchar_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isContinuation(unsigned char b)
{
    return b >= 0x80 && b <= 0xBF;
}

} // namespace

bool isStrictUtf8(const char* bytes, size_t size)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence, and the range its second byte must lie
        // in: narrower than 80..BF after the leads whose full range would
        // allow an overlong form (E0, F0), a surrogate (ED) or a code point
        // above U+10FFFF (F4).  C0, C1 and F5..FF begin no sequence at all.
        size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (size - i < length || b[i + 1] < low || b[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if (!isContinuation(b[i + k]))
                return false;
        }
        i += length;
    }
    return true;
}

wchar_t windows1252Char(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : static_cast<wchar_t>(byte);
}

wxString windows1252Text(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text += windows1252Char(static_cast<unsigned char>(c));
    return wxString(text.data(), text.size());
}

bool decodeUtf8(const std::string& bytes, wxString* text)
{
    if (bytes.empty()) {
        text->clear();
        return true;
    }
    // Checked here: the toolkit's decoder also takes bytes that only look
    // like UTF-8 (an encoded surrogate, a code point above U+10FFFF) and
    // gives text that its regular expressions then refuse.
    if (!isStrictUtf8(bytes))
        return false;
    const wxString decoded = wxString::FromUTF8(bytes.data(), bytes.size());
    if (decoded.empty())
        return false;
    *text = decoded;
    return true;
}

wxString utf8OrWindows1252Text(const std::string& bytes)
{
    wxString text;
    return decodeUtf8(bytes, &text) ? text : windows1252Text(bytes);
}
