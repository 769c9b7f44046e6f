// The installation script ("appsetup.inf") held in memory in tokenised form,
// and the lookups every part of setup uses.
//
// The tokenised block: each line's text followed by one NUL; a section header
// line ("[" name "]") is preceded by one empty line (so every section ends at
// an empty line); blanks and tabs outside double quotes, CRs, ";" comments and
// line ends are not stored; the text ends with NUL, NUL, 0x1A.  Lines whose
// condition prefixes fail (conditions.h) are invisible to every lookup, and
// conditions are evaluated afresh at each lookup.
#pragma once

#include <stddef.h>
#include <windows.h>

// The tokenised script: the locked block of global memory; NULL for none.
typedef char* InfScript;
// A line of a script, positioned after its condition prefixes; NULL for none.
// Writable: the copy engine marks answered optional parts in place.
typedef char* InfLine;

// Largest script that is read (16 MiB: the script of a product of a hundred
// thousand files, each on a line of its own, fits); a longer file is refused
// whole, with its own message (InfScriptTooLarge), never read in part.
enum { INF_MAX_FILE_SIZE = 16 * 1024 * 1024 };

// The script's default file name, relative to the working folder.
#define INF_DEFAULT_FILE_NAME "appsetup.inf"

// Reads and tokenises a script (path NULL: "appsetup.inf"); makes it the
// current script when none is current.  NULL when the file can't be opened,
// is too long or the memory can't be had.
InfScript LoadInfFile(const char* path);

// 1 when the file exists and is longer than INF_MAX_FILE_SIZE.
int InfScriptTooLarge(const char* path);

// Tokenises an open file from its start; NULL for an invalid handle, a file
// longer than INF_MAX_FILE_SIZE or a failed allocation.
InfScript ParseInfFile(HFILE file);

// The next byte of the file through the parser's read buffer; 0x1A when no
// parse is running.
int ReadInfByte(HFILE file);

// The first line of section name that passes its conditions (script NULL:
// the current script); NULL when the section is missing or has no such line.
InfLine InfFindSection(InfScript script, const char* name);

// The next line of the same section that passes its conditions, or NULL.
InfLine InfNextLine(InfLine line);

// Lines from line (counted) to the end of its section, as InfNextLine walks.
int InfCountLines(InfLine line);

// Searches from line (included) to the end of its section for a line that
// assigns a value to key and puts the value into out (outSize bytes).
// "$INI(file,section,key,default)" at the start of a value reads that INI
// entry.  1 when found; 0 with out empty otherwise.
int InfFindKey(InfLine line, const char* key, char* out, size_t outSize);

// InfFindSection then InfFindKey.
int InfGetValue(InfScript script, const char* section, const char* key, char* out, size_t outSize);

// The value of a dotted name (section "." key, split at the last ".") in the
// current script; out may be the same buffer as name.
int InfGetDottedValue(const char* name, char* out, size_t outSize);

// The value of a dotted name as a number (atoi), or def when the key is missing.
int InfGetDottedInt(const char* name, int def);

// Field n of a line as a number (atol), or def when the field does not exist.
int InfGetIntField(InfLine line, int n, int def);

// 1 if the text holds a "," or "=" outside double quotes.
int FindFieldSeparator(const char* text);

// Makes script current; returns the previous current script.
InfScript SelectInfBuffer(InfScript script);

// Frees a script's block (NULL: the current one) and clears the current
// pointer when it was the current script.
void FreeInfBuffer(InfScript script);
