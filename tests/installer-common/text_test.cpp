// The bounded text helpers: nothing is written past a buffer, and a cut is
// reported.
#include "text.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// A buffer of n usable bytes followed by a guard byte.
struct Guarded {
    char bytes[17];
    explicit Guarded(const char* initial = "") { memset(bytes, '#', sizeof bytes); strcpy(bytes, initial); }
    bool guardIntact() const { return bytes[16] == '#'; }
};

TEST(BoundedText, CopyFitsOrCutsWithinTheBuffer)
{
    Guarded b;
    EXPECT_EQ(CopyText(b.bytes, 16, "fifteen chars.."), 1);
    EXPECT_STREQ(b.bytes, "fifteen chars..");
    EXPECT_EQ(CopyText(b.bytes, 16, "sixteen chars..."), 0);
    EXPECT_STREQ(b.bytes, "sixteen chars..");
    EXPECT_TRUE(b.guardIntact());
    EXPECT_EQ(CopyTextN(b.bytes, 16, "abcdef", 3), 1);
    EXPECT_STREQ(b.bytes, "abc");
}

TEST(BoundedText, AppendAndFormatReportACut)
{
    Guarded b("C:\\folder");
    EXPECT_EQ(AppendText(b.bytes, 16, "\\sub"), 1);
    EXPECT_STREQ(b.bytes, "C:\\folder\\sub");
    EXPECT_EQ(AppendText(b.bytes, 16, "\\more"), 0);
    EXPECT_STREQ(b.bytes, "C:\\folder\\sub\\m");
    EXPECT_EQ(AppendChar(b.bytes, 16, 'x'), 0);
    EXPECT_TRUE(b.guardIntact());

    EXPECT_EQ(FormatText(b.bytes, 16, "%s=%d", "key", 42), 1);
    EXPECT_STREQ(b.bytes, "key=42");
    EXPECT_EQ(FormatText(b.bytes, 16, "%s\\%s", "C:\\Programme", "Vanto"), 0);
    EXPECT_STREQ(b.bytes, "C:\\Programme\\Va");
    EXPECT_TRUE(b.guardIntact());
}

// The one join of a folder and a name in setup and sweepout: one backslash
// between them, none added after a folder that ends in one (a drive root, a
// share), and a path that does not fit is reported, never taken cut.
TEST(BoundedText, JoinPathPutsOneBackslashBetweenFolderAndName)
{
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\Programme\\Vanto", "morlin.log", "C:\\Programme\\Vanto\\morlin.log"},
        {"D:\\", "Vanto", "D:\\Vanto"},
        {"\\\\server\\freigabe\\", "Vanto", "\\\\server\\freigabe\\Vanto"},
        {"Z:/tmp/", "x.dll", "Z:/tmp/x.dll"},
        {"C:", "x", "C:\\x"},
        {"", "morlin.log", "morlin.log"},
        {"C:\\Vanto", "", "C:\\Vanto\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        char path[64];
        EXPECT_EQ(JoinPath(path, sizeof path, c.folder, c.name), 1);
        EXPECT_STREQ(path, c.path);
    }

    Guarded b;
    EXPECT_EQ(JoinPath(b.bytes, 16, "C:\\Programme", "Va"), 1);  // 15 characters
    EXPECT_STREQ(b.bytes, "C:\\Programme\\Va");
    EXPECT_EQ(JoinPath(b.bytes, 16, "C:\\Programme", "Van"), 0);
    EXPECT_EQ(JoinPath(b.bytes, 16, "C:\\Programme\\Vanto", "x"), 0);
    EXPECT_EQ(JoinPath(b.bytes, 16, "C:\\Programme\\Va", "x"), 0);  // the folder fits, the backslash not
    EXPECT_TRUE(b.guardIntact());
}

TEST(BoundedText, ComparesAsciiLettersWithoutCase)
{
    EXPECT_TRUE(StartsWithNoCase("$IFOS(winnt)x", "$IFOS(WINNT)"));
    EXPECT_FALSE(StartsWithNoCase("$IF", "$IFADMIN"));
    EXPECT_TRUE(EqualNoCase("[RENAME]", "[rename]"));
    EXPECT_FALSE(EqualNoCase("[rename] ", "[rename]"));
    // Only ASCII letters fold: an umlaut is compared as it stands.
    EXPECT_FALSE(EqualNoCase("\xc4", "\xe4"));
}

}  // namespace
