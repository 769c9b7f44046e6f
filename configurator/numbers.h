// Numbers as the configurator writes and reads them in documents and on screen.
#pragma once

#include <wx/string.h>

// The decimal separator of the runtime library's current locale (the user's,
// once the application's locale is set up).
wxChar decimalSeparator();

// A double in the runtime's "%g" form (six significant digits) with the
// user's decimal separator: 19.5 is "19,5" under a decimal-comma locale.
wxString formatDouble(double value);

// The value of the longest leading decimal number of `text` (blanks before it
// skipped): an optional sign, digits, one decimal mark and digits, and an
// optional exponent.  Either "." or "," counts as the decimal mark, so a file
// moved between machines of both kinds keeps its fractions.  Hexadecimal forms,
// "nan", "inf" and a number too large for a double ("1e999") are not numbers;
// one too small for it is 0.  Returns false, leaving *value untouched, when
// `text` has no leading number.
bool parseLeadingDouble(const wxString& text, double* value);

// A whole decimal integer with optional sign; blanks around it are ignored.
// False for anything else, including a value that does not fit in a long.
bool parseWholeInteger(const wxString& text, long* value);

// A number that is the whole of `text` (blanks before it allowed, as the
// runtime's conversion allows them), in the form parseLeadingDouble reads;
// false when anything else follows it.
bool parseWholeDouble(const wxString& text, double* value);

// `value` with `decimals` digits after the user's decimal separator ("%.2f").
wxString formatFixed(double value, int decimals);

// A number as a message quotes it: with two decimals like the delay boxes
// ("%.2f"), or, where that would run to more than nine digits before the
// separator, in the "%g" form of formatDouble: a typed 1e308 is quoted as
// "1e+308", not as 309 digits.
wxString messageNumber(double value);
