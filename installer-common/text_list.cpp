#include "text_list.h"

#include <windows.h>

#include <string.h>

// Doubles the block (at least to the size needed), so that n entries cost
// O(n) copying in all.
static int Reserve(TextList* list, size_t need)
{
    if (need <= list->size)
        return 1;
    size_t size = list->size ? list->size : 4096;
    while (size < need) {
        if (size > ((size_t)-1) / 2)
            return 0;
        size *= 2;
    }
    HANDLE heap = GetProcessHeap();
    void* grown = list->text ? HeapReAlloc(heap, 0, list->text, size) : HeapAlloc(heap, 0, size);
    if (!grown)
        return 0;
    list->text = (char*)grown;
    list->size = size;
    return 1;
}

int TextListAddN(TextList* list, const char* text, size_t length)
{
    // The entry, its NUL and the final empty text.
    if (!Reserve(list, list->used + length + 2))
        return 0;
    memcpy(list->text + list->used, text, length);
    list->used += length;
    list->text[list->used++] = 0;
    list->text[list->used] = 0;
    ++list->count;
    return 1;
}

int TextListAdd(TextList* list, const char* text)
{
    return TextListAddN(list, text, strlen(text));
}

const char* TextListFirst(const TextList* list)
{
    return list->used ? list->text : NULL;
}

const char* TextListNext(const TextList* list, const char* entry)
{
    const char* next = entry + strlen(entry) + 1;
    return next < list->text + list->used ? next : NULL;
}

const char* TextListLast(const TextList* list)
{
    return list->used ? TextListPrevious(list, list->text + list->used) : NULL;
}

const char* TextListPrevious(const TextList* list, const char* entry)
{
    if (!list->used || entry <= list->text)
        return NULL;
    // Back over the NUL that ends the previous entry, then to its start.
    const char* start = entry - 1;
    while (start > list->text && start[-1])
        --start;
    return start;
}

void TextListDropLast(TextList* list)
{
    const char* last = TextListLast(list);
    if (!last)
        return;
    list->used = (size_t)(last - list->text);
    list->text[list->used] = 0;
    --list->count;
}

void TextListFree(TextList* list)
{
    if (list->text)
        HeapFree(GetProcessHeap(), 0, list->text);
    list->text = NULL;
    list->used = list->size = list->count = 0;
}
