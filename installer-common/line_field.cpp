/*
 * Splits script and removal-log lines into fields at commas and equals signs outside double
 * quotes, and writes names in the quoted form that reads back whole. GetLineField finds where the
 * key ends, steps over fields while tracking quotes, and hands the field's start to CopyFieldText,
 * which trims blanks, unquotes and cuts the text to the buffer. QuoteLineField and GetQuotedField
 * write and read the doubled-quote form, and no state is kept between calls.
 */
#include "line_field.h"

#include <string.h>

static int IsFieldBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Copies one field's text from src: up to the first "," or "=" outside double
// quotes or the end of the line, unquoting on the way.
static void CopyFieldText(const char* src, char* out, size_t outSize)
{
    while (IsFieldBlank(*src))
        ++src;
    size_t used = 0;
    int quoted = 0;
    for (; *src; ++src) {
        char c = *src;
        if (c == '"') {
            if (!quoted) {
                quoted = 1;
                continue;
            }
            if (src[1] == '"') {
                ++src;  // two double quotes inside quotes give one
            } else {
                quoted = 0;
                continue;
            }
        } else if (!quoted && (c == ',' || c == '=')) {
            break;
        }
        // Past outSize - 1 characters the scan goes on only to find the field's end, and the extra
        // characters are dropped.
        if (used + 1 < outSize)
            out[used++] = c;
    }
    while (used > 0 && IsFieldBlank(out[used - 1]))
        --used;
    out[used] = 0;
}

int GetLineField(const char* line, int n, char* out, size_t outSize)
{
    if (!line || !out || outSize == 0)
        return 0;

    // The first "," or "=", quotes counted but not protecting.
    const char* first = line;
    int quotesBefore = 0;
    while (*first && *first != ',' && *first != '=') {
        if (*first == '"')
            ++quotesBefore;
        ++first;
    }
    const int hasKey = *first == '=';

    if (n == 0) {
        if (!hasKey)
            return 0;
        CopyFieldText(line, out, outSize);
        return 1;
    }
    if (n < 0) {
        CopyFieldText(line, out, outSize);
        return 1;
    }

    // An odd quote count before the first separator means that "=" sat inside quotes, so "a=b",c
    // has no key and its field 1 is a=b.
    const char* field = (hasKey && quotesBefore % 2 == 0) ? first + 1 : line;
    // Field 1 needs no skip, and each pass steps past one unquoted separator: for k=a,b,c and n 3,
    // two passes leave c.
    for (int skip = 1; skip < n; ++skip) {
        int quoted = 0;
        while (*field && (quoted || (*field != ',' && *field != '='))) {
            if (*field == '"')
                quoted = !quoted;
            ++field;
        }
        if (!*field) {
            out[0] = 0;
            return 0;
        }
        ++field;  // past the separator
    }
    CopyFieldText(field, out, outSize);
    return 1;
}

int QuoteLineField(const char* name, char* out, size_t outSize)
{
    if (!name || !out || outSize == 0)
        return 0;
    if (!strpbrk(name, ",=\"")) {
        size_t n = strlen(name);
        if (n >= outSize) {
            out[0] = 0;
            return 0;
        }
        memcpy(out, name, n + 1);
        return 1;
    }
    size_t used = 0;
    out[used++] = '"';
    for (const char* p = name; *p; ++p) {
        size_t need = *p == '"' ? 2 : 1;
        // Two bytes stay free for the closing quote and the terminator, so a,b fits an outSize of
        // 6 exactly as "a,b" plus its NUL.
        if (used + need + 2 > outSize) {
            out[0] = 0;
            return 0;
        }
        if (*p == '"')
            out[used++] = '"';
        out[used++] = *p;
    }
    out[used++] = '"';
    out[used] = 0;
    return 1;
}

int GetQuotedField(const char* line, char* out, size_t outSize, const char** rest)
{
    if (!line || line[0] != '"' || !out || outSize == 0)
        return 0;
    size_t used = 0;
    for (const char* p = line + 1; *p; ++p) {
        if (*p == '"') {
            if (p[1] != '"') {
                out[used] = 0;
                if (rest)
                    *rest = p + 1;
                return 1;
            }
            ++p;  // two double quotes give one
        }
        // A name that fills out, or a line without a closing quote, ends the loop and falls to the
        // failure below, which empties out.
        if (used + 1 >= outSize)
            break;
        out[used++] = *p;
    }
    out[0] = 0;
    return 0;
}
