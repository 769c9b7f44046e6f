// What the stand-ins of setup's windows recorded during a ZIP test.
#pragma once

#include <string>
#include <vector>

struct ZipUiRecord
{
    std::vector<std::string> status;      // "4004:nach: ..." per status line set
    std::vector<std::string> registered;  // SelfRegisterDll paths
};
extern ZipUiRecord ZipUi;
