// The script reader: tokenising, sections, keys, dotted names and fields.
#include "script_fixture.h"

#include <string>

namespace {

using namespace std::string_literals;

TEST_F(ScriptTest, TokenisedBlock)
{
    struct Case {
        const char* name;
        std::string text;
        std::string block;
    };
    const Case cases[] = {
        {"blanks around = and , vanish", "[A]\r\nx = 1 , 2\r\n", "[A]\0x=1,2\0\0\x1A"s},
        {"last line without line end keeps its last byte", "[A]\r\nx=1", "[A]\0x=1\0\0\x1A"s},
        {"LF only", "[A]\nx=1\n", "[A]\0x=1\0\0\x1A"s},
        {"old end-of-file mark", "[A]\r\nx=1\r\n\x1A", "[A]\0x=1\0\0\x1A"s},
        {"blank inside quotes stays", "a=\"b c\" ; note\r\n", "a=\"b c\"\0\0\x1A"s},
        {"; inside quotes is text", "a=\"x;y\"\r\n", "a=\"x;y\"\0\0\x1A"s},
        {"empty and comment lines make no empty line", "[A]\r\nx=1\r\n\r\n  \t\r\n; c\r\ny=2\r\n[B]\r\nz=3",
         "[A]\0x=1\0y=2\0\0[B]\0z=3\0\0\x1A"s},
        {"unclosed quote protects its line only", "a=\"b c\r\nd e\r\n", "a=\"b c\0de\0\0\x1A"s},
        {"empty file", "", "\0\0\x1A"s},
        {"file beginning with a line end", "\r\n[A]", "\0\0[A]\0\0\x1A"s},
        {"comment at the end of the file", "x=1 ;end", "x=1\0\0\x1A"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InfScript script = load(c.text);
        ASSERT_NE(script, (InfScript)NULL);
        EXPECT_EQ(block(script), c.block);
    }
}

TEST_F(ScriptTest, FindsSectionsAndWalksTheirLines)
{
    load("[Setup]\r\n"
         "a=1\r\n"
         "\r\n"
         "; the next section's name is quoted\r\n"
         "[\"Second\"] trailing text\r\n"
         "b=2\r\n"
         "c\r\n"
         "[Empty]\r\n"
         "[SETUP]\r\n"
         "a=never\r\n");
    EXPECT_EQ(lines("setup"), "a=1|");  // only the first section of a name
    EXPECT_EQ(lines("second"), "b=2|c|");
    EXPECT_EQ(InfFindSection(NULL, "Empty"), (InfLine)NULL);
    EXPECT_EQ(InfFindSection(NULL, "Missing"), (InfLine)NULL);
    EXPECT_EQ(InfFindSection(NULL, "Sec"), (InfLine)NULL);  // a name's prefix is no match
    EXPECT_EQ(InfCountLines(InfFindSection(NULL, "Second")), 2);
    EXPECT_EQ(InfCountLines(NULL), 0);
    EXPECT_EQ(InfNextLine(NULL), (InfLine)NULL);
}

TEST_F(ScriptTest, KeyValues)
{
    std::string ini = dir.write("paths.ini", "[Paths]\r\nBase=C:\\Data  \r\n");
    load("[dialogdeu]\r\n"
         "windowpos = 10, 20\r\n"
         "caption = \"Setup of Vanto\"\r\n"
         "quote=say \"x\"\r\n"
         "names=\"a b\"\r\n"
         "xy=prefix only\r\n"
         "empty=\r\n"
         "ini=$INI(" + ini + ",Paths,Base,C:\\Default)\\sub\r\n"
         "inidefault=$ini(" + ini + ",Paths,Other,C:\\Default)\\sub\r\n"
         "inionly=$INI(" + ini + ",Paths,Base,)\r\n"
         "[a.b]\r\n"
         "c=\"two dots\"\r\n");
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"dialogdeu.windowpos", "10,20"},  // an unquoted "," keeps the value as it stands
        {"DIALOGDEU.Caption", "Setup of Vanto"},
        {"dialogdeu.quote", "say\"x"},  // trailing quotes go, inner ones stay: no unquoting
        {"dialogdeu.names", "a b"},
        {"dialogdeu.x", "<none>"},
        {"dialogdeu.empty", ""},
        {"dialogdeu.ini", "C:\\Data\\sub"},
        {"dialogdeu.inidefault", "C:\\Default\\sub"},
        {"dialogdeu.inionly", "C:\\Data"},
        {"a.b.c", "two dots"},
        {"dialogdeu", "<none>"},
        {"", "<none>"},
        {"missing.key", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value(c.name), c.value);
    }

    // The name buffer may serve as the output.
    char buffer[260] = "dialogdeu.names";
    EXPECT_EQ(InfGetDottedValue(buffer, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "a b");

    EXPECT_EQ(InfGetDottedInt("dialogdeu.windowpos", 7), 10);
    EXPECT_EQ(InfGetDottedInt("dialogdeu.caption", 7), 0);
    EXPECT_EQ(InfGetDottedInt("dialogdeu.none", 7), 7);

    char out[16] = "old";
    EXPECT_EQ(InfGetValue(NULL, "nosection", "x", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(ScriptTest, LongValueIsCutWithinTheCallersBuffer)
{
    load("[s]\r\nk=" + std::string(400, 'v') + "\r\n");
    char out[21];
    memset(out, '#', sizeof out);
    EXPECT_EQ(InfGetValue(NULL, "s", "k", out, 20), 1);
    EXPECT_EQ(std::string(out), std::string(19, 'v'));
    EXPECT_EQ(out[20], '#');
}

TEST_F(ScriptTest, NumericFields)
{
    load("[disks]\r\n1=.,Disk 1,,42\r\n");
    InfLine line = InfFindSection(NULL, "disks");
    ASSERT_NE(line, (InfLine)NULL);
    EXPECT_EQ(InfGetIntField(line, 4, -1), 42);
    EXPECT_EQ(InfGetIntField(line, 3, -1), 0);  // exists, empty
    EXPECT_EQ(InfGetIntField(line, 5, -1), -1);
    EXPECT_EQ(FindFieldSeparator("a\",\"b"), 0);
    EXPECT_EQ(FindFieldSeparator("a\",\"b=c"), 1);
}

TEST_F(ScriptTest, ScriptOf64KBOrMoreIsRefusedWhole)
{
    // The last line of a script just below the limit is read; one byte more
    // and the script is refused, never read in part.
    std::string head = "[s]\r\n;";
    std::string tail = "\r\nlast=1";
    std::string text = head + std::string(65535 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(text.size(), 65535u);
    load(text);
    EXPECT_EQ(value("s.last"), "1");

    FreeInfBuffer(NULL);
    EXPECT_EQ(CurrentScript, (InfScript)NULL);
    for (size_t size : {65536u, 65540u, 200000u}) {
        SCOPED_TRACE(size);
        std::string big = "x=1\r\n" + std::string(size - 5, ' ');
        EXPECT_EQ(LoadInfFile(dir.write("big.inf", big).c_str()), (InfScript)NULL);
    }
}

TEST_F(ScriptTest, FirstLoadedScriptStaysCurrent)
{
    EXPECT_EQ(LoadInfFile(dir.file("missing.inf").c_str()), (InfScript)NULL);
    InfScript first = load("[s]\r\nk=first\r\n");
    InfScript second = LoadInfFile(dir.write("second.inf", "[s]\r\nk=second\r\n").c_str());
    ASSERT_NE(second, (InfScript)NULL);
    EXPECT_EQ(CurrentScript, first);
    EXPECT_EQ(value("s.k"), "first");
    char out[32];
    EXPECT_EQ(InfGetValue(second, "s", "k", out, sizeof out), 1);
    EXPECT_STREQ(out, "second");
    EXPECT_EQ(SelectInfBuffer(second), first);
    EXPECT_EQ(value("s.k"), "second");
    FreeInfBuffer(first);
}

}  // namespace
