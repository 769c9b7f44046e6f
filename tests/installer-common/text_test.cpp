// The bounded text helpers: nothing is written past a buffer, and a cut is
// reported.
#include "text.h"

#include <gtest/gtest.h>

#include <string.h>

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
