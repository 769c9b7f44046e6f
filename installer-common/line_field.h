// The field splitter of script lines and removal-log lines.
#pragma once

#include <stddef.h>

// Field n of a line into out (outSize bytes, terminator included):
//   n == 0  the key, the text before a first "=" (0 when the line has none);
//   n <  0  the first field, key or not;
//   n >= 1  the n-th field after the key, or from the line's start when there
//           is no key.
// Fields are separated by "," or "="; double quotes protect both, and inside
// quotes two double quotes stand for one.  Leading and trailing blanks, tabs,
// CRs and LFs are dropped.  Returns 1 when the field exists (a field longer
// than out is cut to fit), 0 when it does not: out then becomes empty, except
// for a missing key, which leaves out untouched.
int GetLineField(const char* line, int n, char* out, size_t outSize);

// Writes a name as one field that the splitter reads back whole: in double
// quotes, each double quote doubled, when it holds a ",", "=" or double quote;
// unchanged otherwise.  1 when it fit in out (outSize bytes).
int QuoteLineField(const char* name, char* out, size_t outSize);

// Reads the double-quoted field a line begins with, up to its closing quote
// (two double quotes inside give one), into out; *rest then points just after
// the closing quote.  0 when the line does not begin with a double quote, the
// closing quote is missing or the name does not fit in out.
int GetQuotedField(const char* line, char* out, size_t outSize, const char** rest);
