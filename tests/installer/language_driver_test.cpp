// The English language driver SET32ENG.DLL, loaded as a data file: every
// string number and dialog template that setup reads from a driver is there,
// script names are exactly setup's, and each text takes the arguments setup
// passes (the same printf conversions as setup's own table).
#include "language_fixture.h"
#include "setup_resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The printf conversions of a format (length modifier and conversion letter),
// separated by blanks; "%%" is no conversion.
std::string Conversions(const std::string& format)
{
    std::string result;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::string("-+ #0123456789.").find(format[i]) != std::string::npos)
            ++i;
        std::string conversion;
        while (i < format.size() && std::string("hlLqjzt").find(format[i]) != std::string::npos)
            conversion += format[i++];
        if (i < format.size())
            conversion += format[i];
        result += (result.empty() ? "" : " ") + conversion;
    }
    return result;
}

TEST(ConversionsOfAFormat, ReadsLengthAndLetter)
{
    EXPECT_EQ(Conversions("Kopiere %s"), "s");
    EXPECT_EQ(Conversions("%ld KByte, %ld KByte"), "ld ld");
    EXPECT_EQ(Conversions("%3d%% %02d:%2d 0x%08x"), "d d d x");
    EXPECT_EQ(Conversions("none"), "");
}

class EnglishDriver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        driver = LoadEnglishDriver();
        ASSERT_NE(driver, (HMODULE)NULL) << QV_LANGUAGE_DRIVER;
    }
    void TearDown() override { FreeLibrary(driver); }

    std::string text(UINT id) const
    {
        char buffer[256];
        int n = LoadStringA(driver, id, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, n) : std::string("<missing>");
    }

    HMODULE driver = NULL;
};

TEST_F(EnglishDriver, HoldsTheScriptNamesSetupUses)
{
#define CHECK_NAME(id, name) EXPECT_EQ(text(id), name) << "string " << id;
    SETUP_SCRIPT_NAME_STRINGS(CHECK_NAME)
#undef CHECK_NAME
}

TEST_F(EnglishDriver, TextsTakeTheArgumentsSetupPasses)
{
#define CHECK_TEXT(id, conversions)                                                                \
    {                                                                                              \
        std::string t = text(id);                                                                  \
        EXPECT_NE(t, "<missing>") << "string " << id;                                              \
        EXPECT_LE(t.size(), 255u) << "string " << id;                                              \
        EXPECT_EQ(Conversions(t), conversions) << "string " << id << ": " << t;                    \
    }
    SETUP_TEXT_STRINGS(CHECK_TEXT)
#undef CHECK_TEXT
}

// The control identifiers and classes of a dialog template (DLGTEMPLATE form).
struct DialogControls {
    std::string caption;  // in small letters
    std::string firstText;  // the first control's text ("#n" for a resource number), in small letters
    std::set<int> ids;
    std::set<std::string> classes;
};

const WORD* SkipSzOrOrd(const WORD* p, std::string* text = NULL)
{
    if (*p == 0xFFFF) {
        if (text)
            *text = "#" + std::to_string(p[1]);
        return p + 2;
    }
    std::string s;
    while (*p) {
        char c = (char)*p++;
        s += (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;  // class names compare without case
    }
    if (text)
        *text = s;
    return p + 1;
}

bool ReadDialog(HMODULE module, int id, DialogControls* out)
{
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_DIALOG);
    if (!resource)
        return false;
    const DLGTEMPLATE* dialog = (const DLGTEMPLATE*)LockResource(LoadResource(module, resource));
    if (!dialog || HIWORD(*(const DWORD*)dialog) == 0xFFFF)
        return false;  // the extended form is not used by the drivers
    const WORD* p = (const WORD*)(dialog + 1);
    p = SkipSzOrOrd(p);                 // menu
    p = SkipSzOrOrd(p);                 // class
    p = SkipSzOrOrd(p, &out->caption);  // title
    if (dialog->style & DS_SETFONT) {
        ++p;  // point size
        p = SkipSzOrOrd(p);
    }
    for (int i = 0; i < dialog->cdit; ++i) {
        p = (const WORD*)(((ULONG_PTR)p + 3) & ~(ULONG_PTR)3);
        const DLGITEMTEMPLATE* item = (const DLGITEMTEMPLATE*)p;
        out->ids.insert(item->id);  // 16 bits: 57670 stays 57670
        p = (const WORD*)(item + 1);
        std::string cls;
        p = SkipSzOrOrd(p, &cls);
        out->classes.insert(cls);
        std::string text;
        p = SkipSzOrOrd(p, &text);
        if (i == 0)
            out->firstText = text;
        p += 1 + *p / 2;      // creation data
    }
    return true;
}

TEST_F(EnglishDriver, DialogTemplatesHaveSetupsControls)
{
    struct Case {
        int dialog;
        std::set<int> controls;
        const char* caption;
    };
    const Case cases[] = {
        {IDD_TARGET_FOLDER,
         {IDC_PICTURE, IDC_TARGET_EDIT, IDC_BROWSE, IDC_HELP_BUTTON, IDC_NEXT, IDC_CANCEL},
         "dialogdeu.caption"},
        {IDD_INSERT_DISK, {IDC_DISK_LABEL, IDC_DISK_PATH, IDOK, IDCANCEL}, NULL},
        {IDD_COPY_ERROR, {IDC_STATUS_1, IDC_COPY_RETRY, IDC_COPY_IGNORE, IDC_COPY_END}, NULL},
        {IDD_PROGRESS,
         {IDC_PICTURE, IDC_STATUS_1, IDC_STATUS_2, IDC_STATUS_3, IDC_STATUS_4, IDC_PROGRESS_BAR, IDC_CANCEL},
         "dialogdeu.caption"},
        {IDD_MODULES,
         {IDC_PICTURE, IDC_MODULE_ANCHOR, IDC_SEPARATOR, IDC_HELP_BUTTON, IDC_BACK, IDC_NEXT, IDC_CANCEL},
         "dialogdeu.caption"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        DialogControls controls;
        ASSERT_TRUE(ReadDialog(driver, c.dialog, &controls));
        for (int id : c.controls)
            EXPECT_EQ(controls.ids.count(id), 1u) << "control " << id;
        if (c.caption) {
            EXPECT_EQ(controls.caption, c.caption);
            // A page's layout section is named by its first control's text: a
            // heading, never the picture, which has no text.
            EXPECT_FALSE(controls.firstText.empty());
            EXPECT_NE(controls.firstText[0], '#') << controls.firstText;
        }
        if (c.dialog == IDD_PROGRESS) {
            EXPECT_EQ(controls.classes.count("pro"), 1u);
        }
    }
    // The terms-of-use and setup-type pages are always setup's own.
    EXPECT_EQ(FindResourceA(driver, MAKEINTRESOURCEA(IDD_TERMS_OF_USE), (LPCSTR)RT_DIALOG), (HRSRC)NULL);
    EXPECT_EQ(FindResourceA(driver, MAKEINTRESOURCEA(IDD_SETUP_TYPE), (LPCSTR)RT_DIALOG), (HRSRC)NULL);
}

TEST(EnglishDriverFile, HoldsNoCode)
{
    // A driver is read, never run: no entry point, no library imported.
    HANDLE file = CreateFileA(QV_LANGUAGE_DRIVER, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string bytes(4096, 0);
    DWORD n = 0;
    ReadFile(file, &bytes[0], (DWORD)bytes.size(), &n, NULL);
    CloseHandle(file);
    ASSERT_GE(n, sizeof(IMAGE_DOS_HEADER));
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)bytes.data();
    ASSERT_LT(dos->e_lfanew + sizeof(IMAGE_NT_HEADERS64), n);
    const IMAGE_NT_HEADERS64* nt = (const IMAGE_NT_HEADERS64*)(bytes.data() + dos->e_lfanew);
    EXPECT_EQ(nt->Signature, (DWORD)IMAGE_NT_SIGNATURE);
    EXPECT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
    EXPECT_EQ(nt->OptionalHeader.AddressOfEntryPoint, 0u);

    // The import directory, if the linker wrote one, names no library.
    DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    if (importRva == 0)
        return;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (importRva < section->VirtualAddress || importRva >= section->VirtualAddress + section->SizeOfRawData)
            continue;
        DWORD offset = importRva - section->VirtualAddress + section->PointerToRawData;
        ASSERT_LE(offset + sizeof(IMAGE_IMPORT_DESCRIPTOR), n);
        const IMAGE_IMPORT_DESCRIPTOR* first = (const IMAGE_IMPORT_DESCRIPTOR*)(bytes.data() + offset);
        EXPECT_EQ(first->Name, 0u);
        return;
    }
    ADD_FAILURE() << "import directory outside every section";
}

TEST_F(EnglishDriver, IconAndWizardPicture)
{
    EXPECT_NE(FindResourceA(driver, MAKEINTRESOURCEA(IDI_SETUP), (LPCSTR)RT_GROUP_ICON), (HRSRC)NULL);
    EXPECT_NE(FindResourceA(driver, MAKEINTRESOURCEA(IDB_WIZARD), (LPCSTR)RT_BITMAP), (HRSRC)NULL);
}

}  // namespace
