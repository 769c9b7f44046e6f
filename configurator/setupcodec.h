// The codec of a setup part: the byte tokens of a part text, their CRC-16, and
// the MAscii85 form in which the parts go to an amplifier from firmware 300 on.
// Plain functions that need no window; the upload dialog offers them under the
// same names.
//
// A part text holds byte tokens: "0", "x" or "X", two hexadecimal digits and
// directly after them one separator (comma, blank, carriage return or line
// feed).  Everything else in the text is ignored.  The case of the x tells the
// two parts of a setup apart: capital X marks the upper part.
#pragma once

#include <wx/string.h>

// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final xor) of
// the part's byte sequence.  `upper` becomes whether the last token found has
// a capital X (false for a text without tokens, whose CRC is 0).
unsigned short calculateCRC(const wxString& text, bool& upper);

// The part's byte sequence, padded with zero bytes to a multiple of 4.
// `bytes` receives a new array of the text's length plus 4 (the caller releases
// it with delete[]), `length` the padded length, and `upper` whether any token
// has a capital X.  Always true.
bool parseContents(const wxString& text, bool& upper, unsigned char*& bytes, unsigned int& length);

// The MAscii85 text of `length` bytes (a multiple of 4): the mark "Y" for an
// upper part or "y" for a lower one, then for each four bytes, read as a
// big-endian word, either one of the short forms "z" (0), "{" (1), "|" (0x100),
// "}" (0x10000), "~" (0x1000000) or five characters 33 + digit, base 85, most
// significant digit first.  No end marker, no line breaks.
wxString convertMAscii85(bool upper, const unsigned char* bytes, unsigned int length);
