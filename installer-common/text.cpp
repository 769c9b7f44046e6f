/*
 * Bounded copy, append, format, path-join and ASCII case-insensitive compare helpers. CopyText,
 * AppendText and AppendChar all funnel into CopyTextN, which never writes past size and terminates
 * dst whenever size is nonzero.
 */
#include "text.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

int CopyTextN(char* dst, size_t size, const char* src, size_t count)
{
    if (!dst || size == 0)
        return 0;
    size_t n = 0;
    while (n < count && src && src[n] && n + 1 < size) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    // Success means count characters were taken or src ended first; a cut leaves n at size - 1, so
    // copying hello into 4 bytes gives hel and 0.
    return (n == count || !src || !src[n]) ? 1 : 0;
}

int CopyText(char* dst, size_t size, const char* src)
{
    return CopyTextN(dst, size, src, (size_t)-1);
}

int AppendText(char* dst, size_t size, const char* src)
{
    if (!dst || size == 0)
        return 0;
    size_t used = strnlen(dst, size);
    if (used >= size) {  // an unterminated buffer: terminate it, nothing fits
        dst[size - 1] = 0;
        return 0;
    }
    return CopyText(dst + used, size - used, src);
}

int AppendChar(char* dst, size_t size, char c)
{
    char s[2] = {c, 0};
    return AppendText(dst, size, s);
}

int FormatText(char* dst, size_t size, const char* format, ...)
{
    if (!dst || size == 0)
        return 0;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(dst, size, format, args);
    va_end(args);
    if (n < 0) {
        dst[0] = 0;
        return 0;
    }
    // vsnprintf returns the full length it needed, so a length of size or more means the text was
    // cut.
    return (size_t)n < size ? 1 : 0;
}

int JoinPath(char* out, size_t size, const char* folder, const char* name)
{
    if (!CopyText(out, size, folder))
        return 0;
    size_t length = strlen(out);
    // An empty folder gets no backslash, so the result is the bare name.
    if (length && out[length - 1] != '\\' && out[length - 1] != '/' && !AppendChar(out, size, '\\'))
        return 0;
    return AppendText(out, size, name);
}

static char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
}

int StartsWithNoCase(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return 0;
    for (; *prefix; ++text, ++prefix)
        if (LowerAscii(*text) != LowerAscii(*prefix))
            return 0;
    return 1;
}

int EqualNoCase(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    for (; *a && *b; ++a, ++b)
        if (LowerAscii(*a) != LowerAscii(*b))
            return 0;
    // The loop stops at the shorter text, and the texts are equal only when both ended together.
    return *a == *b;
}
