#include "modules.h"

#include "inf_script.h"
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

int ReadSetupType(const char* typeSection)
{
    if (!SelectedModuleList)
        SelectedModuleList = (char*)LocalAlloc(LPTR, SELECTED_MODULE_LIST_SIZE);
    else
        ZeroMemory(SelectedModuleList, SELECTED_MODULE_LIST_SIZE);
    if (!SelectedModuleList)
        return 0;

    char modules[TEXT_BUFFER_SIZE];
    InfGetValue(NULL, typeSection, "selectedmodules", modules, sizeof modules);
    // Each id with its NUL, and room for the empty id that ends the list.
    size_t used = 0;
    for (char* piece = modules; *piece;) {
        char* comma = strchr(piece, ',');
        size_t length = comma ? (size_t)(comma - piece) : strlen(piece);
        if (length > 0 && used + length + 2 <= SELECTED_MODULE_LIST_SIZE) {
            memcpy(SelectedModuleList + used, piece, length);
            used += length + 1;
        }
        piece += length + (comma ? 1 : 0);
    }

    char special[TEXT_BUFFER_SIZE];
    InfGetValue(NULL, typeSection, "special", special, sizeof special);
    return EqualNoCase(special, "userdef");
}
