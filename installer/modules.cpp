#include "modules.h"

#include "inf_script.h"
#include "setup_box.h"
#include "setup_state.h"
#include "text.h"

#include <string.h>

int IsModuleSelected(const char* id)
{
    if (!SelectedModuleList || !id)
        return 0;
    for (const char* p = SelectedModuleList; *p; p += strlen(p) + 1)
        if (lstrcmpiA(p, id) == 0)
            return 1;
    return 0;
}

// The size of SelectedModuleList's block.
static size_t ModuleListSize = 0;

static void ReportNoMemory()
{
    SetupBox(NULL, "Für die Auswahl der Programmteile ist nicht genügend Speicher vorhanden; "
             "nicht alle gewählten Programmteile werden installiert.", "Setup...", MB_OK | MB_ICONWARNING);
}

int ClearModuleList()
{
    if (!SelectedModuleList) {
        SelectedModuleList = (char*)LocalAlloc(LPTR, SELECTED_MODULE_LIST_SIZE);
        ModuleListSize = SelectedModuleList ? SELECTED_MODULE_LIST_SIZE : 0;
    } else {
        // A list set up elsewhere is at least of the first size.
        if (ModuleListSize < SELECTED_MODULE_LIST_SIZE)
            ModuleListSize = SELECTED_MODULE_LIST_SIZE;
        ZeroMemory(SelectedModuleList, ModuleListSize);
    }
    return SelectedModuleList != NULL;
}

int AddModuleId(size_t* used, const char* id, size_t length)
{
    if (!SelectedModuleList)
        return 0;
    // The id, its NUL and the empty id that ends the list.
    size_t need = *used + length + 2;
    if (need > ModuleListSize) {
        size_t size = ModuleListSize * 2;
        while (size < need)
            size *= 2;
        char* grown = (char*)LocalReAlloc(SelectedModuleList, size, LMEM_MOVEABLE | LMEM_ZEROINIT);
        if (!grown) {
            ReportNoMemory();
            return 0;
        }
        SelectedModuleList = grown;
        ModuleListSize = size;
    }
    memcpy(SelectedModuleList + *used, id, length);
    SelectedModuleList[*used + length] = 0;
    SelectedModuleList[*used + length + 1] = 0;
    *used += length + 1;
    return 1;
}

// The value of a key however long it is: read again into a larger buffer
// while it fills the buffer; LocalAlloc memory, NULL without memory.
static char* WholeValue(const char* section, const char* key)
{
    for (size_t size = TEXT_BUFFER_SIZE;; size *= 2) {
        char* value = (char*)LocalAlloc(LMEM_FIXED, size);
        if (!value)
            return NULL;
        InfGetValue(NULL, section, key, value, size);
        if (strlen(value) + 1 < size)
            return value;
        LocalFree(value);
    }
}

int ReadSetupType(const char* typeSection)
{
    if (!ClearModuleList())
        return 0;

    // Ids separated by ","; empty ids are skipped.
    char* modules = WholeValue(typeSection, "selectedmodules");
    if (!modules)
        ReportNoMemory();
    size_t used = 0;
    for (char* piece = modules; piece && *piece;) {
        char* comma = strchr(piece, ',');
        size_t length = comma ? (size_t)(comma - piece) : strlen(piece);
        if (length > 0 && !AddModuleId(&used, piece, length))
            break;
        piece += length + (comma ? 1 : 0);
    }
    if (modules)
        LocalFree(modules);

    char special[TEXT_BUFFER_SIZE];
    InfGetValue(NULL, typeSection, "special", special, sizeof special);
    return EqualNoCase(special, "userdef");
}
