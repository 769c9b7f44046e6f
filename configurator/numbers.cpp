#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

wxChar decimalSeparator()
{
    const lconv* lc = std::localeconv();
    if (lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0')
        return static_cast<unsigned char>(lc->decimal_point[0]);
    return '.';
}

namespace {
// A number formatted by the runtime, with the user's decimal separator.
wxString withUserSeparator(const char* formatted)
{
    wxString s = wxString::FromAscii(formatted);
    const wxChar sep = decimalSeparator();
    for (size_t i = 0; i < s.length(); ++i) {
        const wxChar c = s[i];
        if (c == '.' || c == ',')
            s[i] = sep;
    }
    return s;
}
}

wxString formatDouble(double value)
{
    // Formatted by the runtime in its current locale, like every number of the
    // configurator; the separator is made explicit so the result does not
    // depend on which printf the toolkit routes to.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return withUserSeparator(buf);
}

namespace {
bool isDigit(wxChar c) { return c >= '0' && c <= '9'; }
bool isBlank(wxChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}

namespace {
// Whether a decimal number in C form (sign, digits, '.', digits, exponent)
// that is not zero lies below 1 in magnitude, from the power of ten of its
// first significant digit.
bool belowOne(const std::string& ascii)
{
    size_t i = ascii.find_first_not_of("+-");
    long long integral = 0;       // integral digits from the first significant one
    long long leadingZeros = 0;   // zeros after the point before a significant digit
    bool afterPoint = false;
    for (; i < ascii.size() && ascii[i] != 'e'; ++i) {
        const char c = ascii[i];
        if (c == '.')
            afterPoint = true;
        else if (!afterPoint && (integral > 0 || c != '0'))
            ++integral;
        else if (afterPoint && integral == 0 && c == '0')
            ++leadingZeros;
        else if (afterPoint)
            break;
    }
    long long power = integral > 0 ? integral - 1 : -(leadingZeros + 1);
    i = ascii.find('e');
    if (i != std::string::npos) {
        ++i;
        const bool negative = i < ascii.size() && ascii[i] == '-';
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
            ++i;
        long long exponent = 0;
        for (; i < ascii.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (ascii[i] - '0'), 1000000000LL);
        power += negative ? -exponent : exponent;
    }
    return power < 0;
}
} // namespace

bool parseLeadingDouble(const wxString& text, double* value)
{
    size_t i = 0;
    const size_t n = text.length();
    while (i < n && isBlank(text[i]))
        ++i;

    std::string ascii;  // the number in C form, with '.' as the decimal mark
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ascii += static_cast<char>(text[i++]);
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ascii += static_cast<char>(text[i++]);
        ++digits;
    }
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        size_t j = i + 1;
        std::string frac;
        while (j < n && isDigit(text[j]))
            frac += static_cast<char>(text[j++]);
        if (digits > 0 || !frac.empty()) {
            ascii += '.';
            ascii += frac;
            digits += frac.size();
            i = j;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (text[j] == '+' || text[j] == '-'))
            exp += static_cast<char>(text[j++]);
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                exp += static_cast<char>(text[j++]);
            ascii += exp;
        }
    }

    const char* first = ascii.c_str();
    if (*first == '+')
        ++first;  // from_chars takes no plus sign
    double v = 0.0;
    const auto r = std::from_chars(first, ascii.c_str() + ascii.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small for a double: a zero, as strtod gives.  Too large: no
        // number at all, like "inf" itself; an infinite delay or temperature
        // would pass every range check and convert to nonsense.
        if (!belowOne(ascii))
            return false;
        v = ascii[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    *value = v;
    return true;
}

bool parseWholeInteger(const wxString& text, long* value)
{
    size_t i = 0;
    size_t n = text.length();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    std::string ascii;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            ascii += '-';
        ++i;
    }
    if (i == n)
        return false;
    for (; i < n; ++i) {
        if (!isDigit(text[i]))
            return false;
        ascii += static_cast<char>(text[i]);
    }
    long v = 0;
    const auto r = std::from_chars(ascii.c_str(), ascii.c_str() + ascii.size(), v);
    if (r.ec != std::errc() || r.ptr != ascii.c_str() + ascii.size())
        return false;
    *value = v;
    return true;
}

bool parseWholeDouble(const wxString& text, double* value)
{
    // The extent of the leading number, by the same rules as
    // parseLeadingDouble; it must reach the end of the text.
    size_t i = 0;
    const size_t n = text.length();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        size_t j = i + 1;
        size_t frac = 0;
        while (j < n && isDigit(text[j])) {
            ++j;
            ++frac;
        }
        if (digits > 0 || frac > 0) {
            digits += frac;
            i = j;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    if (i != n)
        return false;
    return parseLeadingDouble(text, value);
}

wxString formatFixed(double value, int decimals)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return withUserSeparator(buf);
}

wxString messageNumber(double value)
{
    if (std::fabs(value) < 1e9)
        return formatFixed(value, 2);
    return formatDouble(value);
}
