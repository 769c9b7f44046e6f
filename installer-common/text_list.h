// A list of texts that grows with what is put into it: each text ended by a
// NUL, in the order added, the whole ended by an empty text.  The lists of a
// removal (files, folders, the files tested for use, the stopped services)
// and setup's lists hold as many entries as a product has; a list that cannot
// grow says so (0), so that its caller reports what it had to leave out
// instead of dropping it.
#pragma once

#include <stddef.h>

struct TextList {
    char* text;    // NULL until the first entry; then always ended by an empty text
    size_t used;   // bytes of the entries with their NULs, without the final empty text
    size_t size;   // bytes allocated
    size_t count;  // entries
};

// Appends a text; 1 when added, 0 when the memory for it could not be had
// (the list is then unchanged).
int TextListAdd(TextList* list, const char* text);

// The same for the first `length` characters of text.
int TextListAddN(TextList* list, const char* text, size_t length);

// Takes the last entry off again (nothing when the list is empty).
void TextListDropLast(TextList* list);

// The first entry, the next after `entry`; NULL after the last.
const char* TextListFirst(const TextList* list);
const char* TextListNext(const TextList* list, const char* entry);

// The last entry, the one before `entry`; NULL before the first.  Folders are
// removed newest first by walking their list this way.
const char* TextListLast(const TextList* list);
const char* TextListPrevious(const TextList* list, const char* entry);

// Empties the list and frees its memory.
void TextListFree(TextList* list);
