#include "inf_script.h"

#include "conditions.h"
#include "line_field.h"
#include "setup_state.h"
#include "text.h"

#include <stdlib.h>
#include <string.h>

static const char END_OF_FILE_MARK = 0x1A;

// The parser's read buffer: 1024 bytes, refilled whenever the count of bytes
// read is a multiple of 1024.  Exists only while ParseInfFile runs.
enum { READ_BUFFER_SIZE = 1024 };
static char* readBuffer = NULL;
static DWORD readCount = 0;

int ReadInfByte(HFILE file)
{
    if (!readBuffer)
        return END_OF_FILE_MARK;
    if (readCount % READ_BUFFER_SIZE == 0) {
        ZeroMemory(readBuffer, READ_BUFFER_SIZE);
        _lread(file, readBuffer, READ_BUFFER_SIZE);
    }
    return (unsigned char)readBuffer[readCount++ % READ_BUFFER_SIZE];
}

// Writes into the block, which is sized for the worst case of the text.
struct BlockWriter {
    char* block;
    DWORD used;
    DWORD size;
};

static void Store(BlockWriter* w, char c)
{
    if (w->used < w->size)
        w->block[w->used++] = c;
}

InfScript ParseInfFile(HFILE file)
{
    if (file == HFILE_ERROR)
        return NULL;
    LONG length = _llseek(file, 0, FILE_END);
    if (length < 0 || length > INF_MAX_FILE_SIZE || _llseek(file, 0, FILE_BEGIN) != 0)
        return NULL;

    // Worst case: every byte a header line's "[" with its extra NUL, and the end mark.
    DWORD size = (DWORD)length * 2 + 3;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!handle)
        return NULL;
    readBuffer = (char*)LocalAlloc(LPTR, READ_BUFFER_SIZE);
    char* block = (char*)GlobalLock(handle);
    if (!readBuffer || !block) {
        if (readBuffer)
            LocalFree(readBuffer);
        readBuffer = NULL;
        GlobalFree(handle);
        return NULL;
    }
    readCount = 0;

    const DWORD total = (DWORD)length;
    BlockWriter w = {block, 0, size};
    int quoted = 0;
    int b = 0;
    // Reads the next byte into b; false at the end of the file.  Every byte
    // counts, the last one too, except a 0x1A as the very last byte: the old
    // end-of-file mark is not text.
    auto nextByte = [&]() -> bool {
        if (readCount >= total)
            return false;
        b = ReadInfByte(file);
        return !(b == END_OF_FILE_MARK && readCount == total);
    };

    if (nextByte()) {
        for (;;) {
            if (b == ' ' || b == '\t') {
                if (quoted)
                    Store(&w, (char)b);
            } else if (b == '\r') {
                // dropped, quoted or not
            } else if (b == '"') {
                Store(&w, (char)b);
                quoted = !quoted;
            } else if (b == ';' && !quoted) {
                // A comment: dropped up to the byte that ends it, which is then
                // handled by these same rules.
                do {
                    if (!nextByte())
                        goto done;
                } while (b != '\r' && b != '\n' && b != END_OF_FILE_MARK && b != 0);
                quoted = 0;
                continue;
            } else if (b == '\n') {
                // The line ends; blank space and empty lines up to the next
                // text are dropped.  Comment lines make no empty lines.
                do {
                    if (!nextByte())
                        goto done;
                } while (b == ' ' || b == '\t' || b == '\r' || b == '\n');
                quoted = 0;
                if (b != ';') {
                    Store(&w, 0);
                    if (b == '[')
                        Store(&w, 0);
                }
                continue;
            } else {
                Store(&w, (char)b);
            }
            if (!nextByte())
                break;
        }
    }
done:
    Store(&w, 0);
    Store(&w, 0);
    Store(&w, END_OF_FILE_MARK);
    LocalFree(readBuffer);
    readBuffer = NULL;
    return block;
}

int InfScriptTooLarge(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path ? path : INF_DEFAULT_FILE_NAME, GetFileExInfoStandard, &data))
        return 0;
    return data.nFileSizeHigh != 0 || data.nFileSizeLow > (DWORD)INF_MAX_FILE_SIZE;
}

InfScript LoadInfFile(const char* path)
{
    HFILE file = _lopen(path ? path : INF_DEFAULT_FILE_NAME, OF_READ);
    if (file == HFILE_ERROR)
        return NULL;
    InfScript script = ParseInfFile(file);
    _lclose(file);
    if (script && !CurrentScript)
        CurrentScript = script;
    return script;
}

// Compares a header line (after its "[") with a section name: case-insensitive
// for ASCII letters, double quotes of the header skipped, "]" must follow.
static int HeaderMatches(const char* header, const char* name)
{
    const char* h = header;
    for (const char* n = name; *n; ++n) {
        while (*h == '"')
            ++h;
        char a = *h, c = *n;
        if (a >= 'A' && a <= 'Z')
            a = (char)(a + 32);
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
        if (!*h || a != c)
            return 0;
        ++h;
    }
    while (*h == '"')
        ++h;
    return *h == ']';
}

InfLine InfFindSection(InfScript script, const char* name)
{
    if (!script)
        script = CurrentScript;
    if (!script || !name)
        return NULL;
    char* p = script;
    for (;;) {
        while (*p == 0)
            ++p;
        if (*p == END_OF_FILE_MARK)
            return NULL;
        if (*p == '[' && HeaderMatches(p + 1, name)) {
            p += strlen(p);
            while (*p == 0)
                ++p;
            if (*p == '[' || *p == END_OF_FILE_MARK)
                return NULL;
            return EvaluateConditions(p);
        }
        // Skip the line; a 0x1A inside it ends the search.
        for (; *p; ++p)
            if (*p == END_OF_FILE_MARK)
                return NULL;
    }
}

InfLine InfNextLine(InfLine line)
{
    if (!line)
        return NULL;
    char* next = line + strlen(line) + 1;
    if (*next == 0)
        return NULL;
    return EvaluateConditions(next);
}

int InfCountLines(InfLine line)
{
    int count = 0;
    for (; line; line = InfNextLine(line))
        ++count;
    return count;
}

int FindFieldSeparator(const char* text)
{
    int quoted = 0;
    for (; text && *text; ++text) {
        if (*text == '"')
            quoted = !quoted;
        else if (!quoted && (*text == ',' || *text == '='))
            return 1;
    }
    return 0;
}

static int IsValueBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

// The value that a matching line assigns: "$INI(" reads an INI entry first.
static void ReadKeyValue(const char* value, char* out, size_t outSize)
{
    out[0] = 0;
    const char* rest = value;
    const char* close = strchr(value, ')');
    if (StartsWithNoCase(value, "$INI(") && close) {
        char args[1024];
        CopyTextN(args, sizeof args, value + 5, (size_t)(close - (value + 5)));
        char file[261], section[200], key[200], def[162];
        GetLineField(args, 1, file, sizeof file);
        GetLineField(args, 2, section, sizeof section);
        GetLineField(args, 3, key, sizeof key);
        GetLineField(args, 4, def, sizeof def);
        DWORD limit = outSize < 150 ? (DWORD)outSize : 150;
        GetPrivateProfileStringA(section, key, def, out, limit, file);
        rest = close + 1;
    }
    if (FindFieldSeparator(rest)) {
        AppendText(out, outSize, rest);
        return;
    }
    while (*rest && IsValueBlank(*rest))
        ++rest;
    AppendText(out, outSize, rest);
    size_t n = strlen(out);
    while (n > 0 && IsValueBlank(out[n - 1]))
        out[--n] = 0;
}

int InfFindKey(InfLine line, const char* key, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return 0;
    size_t keyLength = key ? strlen(key) : 0;
    for (; line && key; line = InfNextLine(line)) {
        if (!StartsWithNoCase(line, key))
            continue;
        const char* p = line + keyLength;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (*p != '=')
            continue;
        ReadKeyValue(p + 1, out, outSize);
        return 1;
    }
    out[0] = 0;
    return 0;
}

int InfGetValue(InfScript script, const char* section, const char* key, char* out, size_t outSize)
{
    InfLine line = InfFindSection(script, section);
    if (!line) {
        if (out && outSize)
            out[0] = 0;
        return 0;
    }
    return InfFindKey(line, key, out, outSize);
}

int InfGetDottedValue(const char* name, char* out, size_t outSize)
{
    char copy[150];
    CopyText(copy, sizeof copy, name ? name : "");
    char* dot = strrchr(copy, '.');
    if (!copy[0] || !dot) {
        if (out && outSize)
            out[0] = 0;
        return 0;
    }
    *dot = 0;
    return InfGetValue(NULL, copy, dot + 1, out, outSize);
}

int InfGetDottedInt(const char* name, int def)
{
    char value[150];
    if (!InfGetDottedValue(name, value, sizeof value))
        return def;
    return atoi(value);
}

int InfGetIntField(InfLine line, int n, int def)
{
    char field[50];
    if (!GetLineField(line, n, field, sizeof field))
        return def;
    return (int)atol(field);
}

InfScript SelectInfBuffer(InfScript script)
{
    InfScript previous = CurrentScript;
    CurrentScript = script;
    return previous;
}

void FreeInfBuffer(InfScript script)
{
    if (!script)
        script = CurrentScript;
    if (!script)
        return;
    HGLOBAL handle = GlobalHandle(script);
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    if (script == CurrentScript)
        CurrentScript = NULL;
}
