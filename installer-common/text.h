// Bounded text helpers: every write of subsystem 2 into a fixed buffer goes
// through these, so no copy, append or format can run past its buffer.
#pragma once

#include <stddef.h>

// Sources are UTF-8; the programs speak the Windows ANSI code page 1252.  The
// compiler must convert narrow literals (-fexec-charset=CP1252), which this
// check proves at build time: "ü" is one byte in code page 1252.
static_assert(sizeof("\u00fc") == 2, "narrow literals must be compiled to code page 1252");

// Size of the path and entry buffers of the installer and uninstaller.
enum { TEXT_BUFFER_SIZE = 260 };

// Copies src into dst (size bytes, terminator included).  Returns 1 when it
// fit, 0 when it was cut to size - 1 characters; dst is always terminated.
int CopyText(char* dst, size_t size, const char* src);

// Copies at most count characters of src (stops earlier at its end).
int CopyTextN(char* dst, size_t size, const char* src, size_t count);

// Appends src to the text in dst; 1 when it fit, 0 when cut.
int AppendText(char* dst, size_t size, const char* src);

// Appends one character; 1 when it fit, 0 when the buffer is full.
int AppendChar(char* dst, size_t size, char c);

// printf-style formatting into dst; 1 when the whole text fit, 0 when cut.
int FormatText(char* dst, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// "folder\name" into out (size bytes), with no second backslash after a
// folder that ends in '\' or '/' (a drive root).  Every path of setup and
// sweepout that is a folder and a name is joined here.  1 when it fit; 0 when
// it did not (nothing is cut silently: the caller reports the path).
int JoinPath(char* out, size_t size, const char* folder, const char* name);

// Case-insensitive comparisons of ASCII letters (the system's key compares).
int StartsWithNoCase(const char* text, const char* prefix);
int EqualNoCase(const char* a, const char* b);
