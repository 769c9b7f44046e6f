// The settings store: the user's registry key, with the machine's key as the
// fall-back for values the user's key lacks.
#include "app.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/msw/regconf.h>

#include <windows.h>

namespace {

// The key the store is expected to use under both roots: Software, then the vendor name, then the
// application name, the two names the first test checks.
const wchar_t kKey[] = L"Software\\Quorvantis\\Quorvantis Konfigurator 1";

// Reads a string value straight from the registry, past wxWidgets; a missing key yields "<no
// key>", and a missing value or one of another type yields "<no value>", so a failed comparison
// shows why.
wxString readRaw(HKEY root, const wchar_t* name)
{
    wchar_t buf[512] = {};
    // One wchar_t is held back, so the zero-filled buffer stays terminated even if the stored
    // string lacks its terminator: 1024 bytes, 1022 offered.
    DWORD size = sizeof buf - sizeof(wchar_t);
    DWORD type = 0;
    HKEY key;
    if (RegOpenKeyExW(root, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ ? wxString(buf) : wxString("<no value>");
}

void writeRaw(HKEY root, const wchar_t* name, const wchar_t* value)
{
    HKEY key;
    // A fatal assertion here returns only from this helper; the calling test goes on. The length
    // written includes the terminator, so L"ab" is 3 × 2 = 6 bytes.
    ASSERT_EQ(RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Does nothing when the key cannot be opened, so it can clear a value that may not exist.
void deleteRaw(HKEY root, const wchar_t* name)
{
    HKEY key;
    if (RegOpenKeyExW(root, kKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// Each test uses value names of its own, so tests may run side by side.
TEST(Settings, StoredUnderTheUsersKeyAndReadBackByTheNextRun)
{
    EXPECT_EQ(wxTheApp->GetAppName(), "Quorvantis Konfigurator 1");
    EXPECT_EQ(wxTheApp->GetVendorName(), "Quorvantis");
    // Clears a value left by an earlier run, so the raw read below can only see this write.
    deleteRaw(HKEY_CURRENT_USER, L"qvtest-written");
    {
        // Scoped so this object is gone before the raw read checks what reached the registry.
        wxRegConfig config(wxTheApp->GetAppName(), wxTheApp->GetVendorName());
        ASSERT_TRUE(config.Write("qvtest-written", "C:\\configs\\hall.qcf"));
    }
    EXPECT_EQ(readRaw(HKEY_CURRENT_USER, L"qvtest-written"), "C:\\configs\\hall.qcf");
    {
        // A new store object reads the registry afresh, as the next run does.
        wxRegConfig config(wxTheApp->GetAppName(), wxTheApp->GetVendorName());
        wxString value;
        ASSERT_TRUE(config.Read("qvtest-written", &value));
        EXPECT_EQ(value, "C:\\configs\\hall.qcf");
    }
    deleteRaw(HKEY_CURRENT_USER, L"qvtest-written");
}

TEST(Settings, ValueOnlyUnderTheMachineKeyIsFound)
{
    deleteRaw(HKEY_CURRENT_USER, L"qvtest-machine");
    // The machine key gets the value and the user key has none, so the read must fall back.
    writeRaw(HKEY_LOCAL_MACHINE, L"qvtest-machine", L"D:\\containers");
    wxRegConfig config(wxTheApp->GetAppName(), wxTheApp->GetVendorName());
    wxString value;
    EXPECT_TRUE(config.Read("qvtest-machine", &value));
    EXPECT_EQ(value, "D:\\containers");

    // The user's own value wins over the machine's.
    writeRaw(HKEY_CURRENT_USER, L"qvtest-machine", L"E:\\mine");
    wxRegConfig again(wxTheApp->GetAppName(), wxTheApp->GetVendorName());
    EXPECT_TRUE(again.Read("qvtest-machine", &value));
    EXPECT_EQ(value, "E:\\mine");
    deleteRaw(HKEY_CURRENT_USER, L"qvtest-machine");
    deleteRaw(HKEY_LOCAL_MACHINE, L"qvtest-machine");
}

TEST(Settings, TheStoreIsTheRegistry)
{
    // The global store the application installs must be a wxRegConfig, so the behaviour tested
    // above is what the program gets.
    EXPECT_NE(dynamic_cast<wxRegConfig*>(wxConfigBase::Get()), nullptr);
    // The value names are pinned exactly as written: a changed spelling would no longer find
    // settings stored under the old name.
    EXPECT_EQ(kSettingWorkingDirectory, "workingDirctory");
    EXPECT_EQ(kSettingLastConfiguration, "lastconfiguration");
    EXPECT_EQ(kSettingContainerDirectory, "containerDirectory");
}

} // namespace
