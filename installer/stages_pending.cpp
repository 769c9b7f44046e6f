// Stand-ins for the steps of stages.h whose parts are not built yet.  Each does
// nothing.

#include "stages.h"

void CreateShortcutGroups(HWND) {}
void WriteIniSection() {}
void WriteRegistrySection() {}
void RegisterAssociations() {}
void MakeWorldWriteable() {}
void RebootSystem() {}
