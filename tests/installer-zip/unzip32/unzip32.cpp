// Test stand-in of the UnZip library "unzip32.dll": its one export
// Wiz_SingleEntryUnzip lists or extracts the stored and deflated members of
// an archive and reports through setup's callback record.  It trusts member
// names as they stand, so that the tests see setup's own guard against
// members that lead out of the target folder.
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "zip_sources.h"

// Codes returned by Wiz_SingleEntryUnzip. ErrStopped means a ServCallBk call answered non-zero.
enum { ErrOk = 0, ErrFormat = 3, ErrMemory = 4, ErrNoFile = 9, ErrWrite = 50, ErrStopped = 80 };

// Reads ZIP's little-endian fields: for example, the bytes 0x34 0x12 give 0x1234.
static unsigned Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
static unsigned long Get32(const unsigned char* p)
{
    return (unsigned long)p[0] | ((unsigned long)p[1] << 8) | ((unsigned long)p[2] << 16) | ((unsigned long)p[3] << 24);
}

// Reads the whole archive into one malloc'd buffer, which the caller frees. Returns NULL if the
// file cannot be opened, its size is unknown, or a read comes up short.
static unsigned char* ReadArchive(const char* path, size_t* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return NULL;
    DWORD length = GetFileSize(file, NULL), got = 0;
    // One byte more than the file, so an empty file still asks malloc for a non-zero size.
    unsigned char* data = length != INVALID_FILE_SIZE ? (unsigned char*)malloc(length + 1) : NULL;
    if (data && (!ReadFile(file, data, length, &got, NULL) || got != length)) {
        free(data);
        data = NULL;
    }
    CloseHandle(file);
    *size = length;
    return data;
}

// Creates each parent folder of a full path in turn, shortest first, by cutting the string at
// every backslash. Starting three characters in skips a drive root such as "C:\". Failures, such
// as a folder that already exists, are ignored.
static void MakeParents(char* path)
{
    for (char* p = path + 3; *p; ++p)
        if (*p == '\\') {
            *p = '\0';
            CreateDirectoryA(path, NULL);
            *p = '\\';
        }
}

// Writes one member's data to `out`, calling back per written block.
static int WriteMember(HANDLE out, const unsigned char* data, unsigned long csize, unsigned long usize,
                       unsigned method, unsigned long crc, USERFUNCTIONS* uf)
{
    unsigned char buffer[16384];
    unsigned long sum = crc32(0, NULL, 0), done = 0;
    z_stream z;
    memset(&z, 0, sizeof z);
    // Method 8 is raw deflate: negative window bits tell zlib the data has no zlib header.
    if (method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return ErrMemory;
    z.next_in = (unsigned char*)data;
    z.avail_in = csize;
    int result = ErrOk;
    // A stored member runs until csize bytes are copied. A deflated member runs until usize bytes
    // are produced.
    while (done < usize || (method == 0 && done < csize)) {
        unsigned n;
        if (method == 0) {
            n = csize - done > sizeof buffer ? sizeof buffer : csize - done;
            memcpy(buffer, data + done, n);
        } else {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            int r = inflate(&z, Z_NO_FLUSH);
            n = sizeof buffer - z.avail_out;
            // An inflate call that yields nothing without reaching the stream end means truncated
            // data. Without this check, the loop would repeat forever.
            if ((r != Z_OK && r != Z_STREAM_END) || (n == 0 && r != Z_STREAM_END)) {
                result = ErrFormat;
                break;
            }
        }
        DWORD written = 0;
        if (!WriteFile(out, buffer, n, &written, NULL) || written != n) {
            result = ErrWrite;
            break;
        }
        sum = crc32(sum, buffer, n);
        done += n;
        // The callback gets a NULL name and this block's byte count. A non-zero answer stops the
        // extraction.
        if (uf->ServCallBk && uf->ServCallBk(NULL, n)) {
            result = ErrStopped;
            break;
        }
        if (n == 0)
            break;
    }
    if (method == 8)
        inflateEnd(&z);
    // Size and CRC-32 are checked only after every block is written, so a failing member's file
    // stays on disk.
    if (result == ErrOk && (done != usize || sum != crc))
        result = ErrFormat;
    return result;
}

// The name lists are ignored, so every member is handled. If nvflag is set, members are listed;
// otherwise they are extracted below lpszExtractDir.
extern "C" int WINAPI Wiz_SingleEntryUnzip(int ifnc, char** ifnv, int xfnc, char** xfnv, DCL* dcl, USERFUNCTIONS* uf)
{
    (void)ifnc; (void)ifnv; (void)xfnc; (void)xfnv;
    size_t size = 0;
    unsigned char* zip = ReadArchive(dcl->lpszZipFN, &size);
    if (!zip)
        return ErrNoFile;
    // The end record: its signature within the last 64 KiB plus its own 22 bytes.
    const unsigned char* end = NULL;
    // Scans backward from the last place the 22-byte end record fits, giving up 65557 bytes (22 +
    // 65535) from the end. For example, with size 100 the scan starts at offset 78.
    for (size_t i = size >= 22 ? size - 22 : 0; size >= 22; --i) {
        if (Get32(zip + i) == 0x06054b50) {
            end = zip + i;
            break;
        }
        if (i == 0 || size - i > 65557)
            break;
    }
    int result = ErrOk;
    if (!end) {
        free(zip);
        return ErrFormat;
    }
    // The end record holds the entry count at offset 10 and the central directory's offset at
    // offset 16.
    unsigned count = Get16(end + 10);
    size_t at = Get32(end + 16);
    for (unsigned k = 0; k < count && result == ErrOk; ++k) {
        if (at + 46 > size || Get32(zip + at) != 0x02014b50) {
            result = ErrFormat;
            break;
        }
        const unsigned char* c = zip + at;
        unsigned method = Get16(c + 10);
        unsigned long crc = Get32(c + 16), csize = Get32(c + 20), usize = Get32(c + 24);
        unsigned nameLength = Get16(c + 28);
        size_t local = Get32(c + 42);
        // Names of MAX_PATH characters or more are refused, so the name and its terminator fit in
        // name.
        if (at + 46 + nameLength > size || nameLength >= MAX_PATH) {
            result = ErrFormat;
            break;
        }
        char name[MAX_PATH];
        memcpy(name, c + 46, nameLength);
        name[nameLength] = '\0';
        // The next central header follows this one's name, extra field and comment.
        at += 46 + nameLength + Get16(c + 30) + Get16(c + 32);

        if (dcl->nvflag) {
            unsigned date = Get16(c + 14), time = Get16(c + 12);
            // Percent saved: csize 30 of usize 100 gives 70. An empty member gives 0.
            unsigned factor = usize ? (unsigned)(100 - (unsigned long long)csize * 100 / usize) : 0;
            char methodName[8];
            lstrcpyA(methodName, method == 8 ? "Defl:N" : "Stored");
            if (uf->SendApplicationMessage)
                uf->SendApplicationMessage(usize, csize, factor, (date >> 5) & 15, date & 31,
                                           (date >> 9) + 1980, time >> 11, (time >> 5) & 63, ' ', name,
                                           methodName, crc, (char)(Get16(c + 8) & 1));
            continue;
        }
        if (method != 0 && method != 8) {
            result = ErrFormat;
            break;
        }
        char path[2 * MAX_PATH];
        wsprintfA(path, "%s\\%s", dcl->lpszExtractDir, name);
        for (char* p = path; *p; ++p)
            if (*p == '/')
                *p = '\\';
        // Runs before the directory check, so a member "docs/" is cut at its last backslash and
        // creates the folder docs itself.
        if (dcl->ndflag)
            MakeParents(path);
        if (nameLength && (name[nameLength - 1] == '/' || name[nameLength - 1] == '\\'))
            continue;
        if (local + 30 > size || Get32(zip + local) != 0x04034b50) {
            result = ErrFormat;
            break;
        }
        // Uses the local header's own name and extra lengths, which may differ from those in the
        // central header.
        size_t dataAt = local + 30 + Get16(zip + local + 26) + Get16(zip + local + 28);
        if (dataAt + csize > size) {
            result = ErrFormat;
            break;
        }
        // Unless noflag is set, an existing file is passed to replace as "\" plus the member name.
        // Any answer other than 1 keeps the file and skips the member.
        if (!dcl->noflag && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && uf->replace) {
            char shown[MAX_PATH + 1];
            wsprintfA(shown, "\\%s", name);
            if (uf->replace(shown) != 1)
                continue;
        }
        HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (out == INVALID_HANDLE_VALUE) {
            result = ErrWrite;
            break;
        }
        result = WriteMember(out, zip + dataAt, csize, usize, method, crc, uf);
        CloseHandle(out);
        // After each file, the callback gets the full path and uncompressed size. A non-zero
        // answer stops the extraction.
        if (result == ErrOk && uf->ServCallBk && uf->ServCallBk(path, usize))
            result = ErrStopped;
    }
    free(zip);
    return result;
}
