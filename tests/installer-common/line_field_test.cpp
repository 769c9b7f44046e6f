// The field splitter shared by the script reader and the removal-log reader.
#include "line_field.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Fields 0 to 4 of a line, "<none>" for a field that does not exist.
std::vector<std::string> Fields(const char* line)
{
    std::vector<std::string> result;
    for (int n = 0; n <= 4; ++n) {
        char out[260] = "<none>";
        int found = GetLineField(line, n, out, sizeof out);
        result.push_back(found ? out : "<none>");
    }
    return result;
}

TEST(GetLineField, SplitsKeysFieldsAndQuotes)
{
    struct Case {
        const char* line;
        std::vector<std::string> fields;  // fields 0 to 4
    };
    const Case cases[] = {
        {"key=a,\"b,c\",d", {"key", "a", "b,c", "d", "<none>"}},
        {"a,b", {"<none>", "a", "b", "<none>", "<none>"}},
        {"a,b,", {"<none>", "a", "b", "", "<none>"}},
        {"", {"<none>", "", "<none>", "<none>", "<none>"}},
        // The first "=" inside quotes: the line counts as having a key, and with
        // an odd number of quotes before it fields count from the line start.
        {"\"x=y\"=z", {"x=y", "x=y", "z", "<none>", "<none>"}},
        {"k=\"say \"\"hi\"\"\"", {"k", "say \"hi\"", "<none>", "<none>", "<none>"}},
        {"  k  =  a b  , c\t", {"k", "a b", "c", "<none>", "<none>"}},
        {"k=\"  blank  \"", {"k", "  blank", "<none>", "<none>", "<none>"}},
        {"k=a=b", {"k", "a", "b", "<none>", "<none>"}},
        {"k=\"unclosed,x", {"k", "unclosed,x", "<none>", "<none>", "<none>"}},
        {"A=..\\disk1,Disk 1,screen", {"A", "..\\disk1", "Disk 1", "screen", "<none>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Fields(c.line), c.fields);
    }
}

TEST(GetLineField, MissingFieldsAndTheFirstField)
{
    char out[32] = "kept";
    EXPECT_EQ(GetLineField("a,b", 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "kept");  // a missing key leaves the output untouched
    EXPECT_EQ(GetLineField("a,b", 3, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetLineField("k=v,w", -1, out, sizeof out), 1);
    EXPECT_STREQ(out, "k");
    EXPECT_EQ(GetLineField("v,w", -1, out, sizeof out), 1);
    EXPECT_STREQ(out, "v");
    EXPECT_EQ(GetLineField(NULL, 1, out, sizeof out), 0);
}

TEST(GetLineField, LongFieldIsCutWithinTheBuffer)
{
    char out[9];
    memset(out, '#', sizeof out);
    EXPECT_EQ(GetLineField("k=abcdefghijkl,m", 1, out, 8), 1);
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_EQ(out[8], '#');
    EXPECT_EQ(GetLineField("k=abcdefghijkl,m", 2, out, 8), 1);
    EXPECT_STREQ(out, "m");
}

// A name written with QuoteLineField comes back whole, both as the leading
// quoted field and as field 1 of a line with nothing else; a plain name is
// written unchanged.
TEST(QuoteLineField, NamesComeBackWhole)
{
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Acme", "HKEY_CURRENT_USER\\Software\\Acme"},
        {"Software\\Acme,Tools", "\"Software\\Acme,Tools\""},
        {"shell\\a=b", "\"shell\\a=b\""},
        {"Say \"hi\"", "\"Say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char written[64], back[64];
        ASSERT_EQ(QuoteLineField(c.name, written, sizeof written), 1);
        EXPECT_STREQ(written, c.written);
        if (written[0] == '"') {
            const char* rest = NULL;
            ASSERT_EQ(GetQuotedField(written, back, sizeof back, &rest), 1);
            EXPECT_STREQ(back, c.name);
            EXPECT_STREQ(rest, "");
        }
        if (!strchr(c.name, '=')) {
            ASSERT_EQ(GetLineField(written, 1, back, sizeof back), 1);
            EXPECT_STREQ(back, c.name);
        }
    }
}

TEST(QuoteLineField, WhatDoesNotFitOrIsNotClosedIsRefused)
{
    char out[8];
    EXPECT_EQ(QuoteLineField("a,bcde", out, sizeof out), 0);  // quoted it takes 9 bytes
    EXPECT_STREQ(out, "");
    EXPECT_EQ(QuoteLineField("a,bcd", out, sizeof out), 1);
    EXPECT_STREQ(out, "\"a,bcd\"");
    const char* rest = NULL;
    char big[64];
    EXPECT_EQ(GetQuotedField("\"HKEY_CURRENT_USER\\Acme,To", big, sizeof big, &rest), 0);  // a cut entry
    EXPECT_EQ(GetQuotedField("HKEY\"x\"", big, sizeof big, &rest), 0);
    EXPECT_EQ(GetQuotedField("\"abcdefgh\"", out, sizeof out, &rest), 0);  // does not fit
    EXPECT_EQ(GetQuotedField("\"a\"=data", out, sizeof out, &rest), 1);
    EXPECT_STREQ(out, "a");
    EXPECT_STREQ(rest, "=data");
}

}  // namespace
