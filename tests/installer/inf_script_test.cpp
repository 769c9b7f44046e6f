// The script reader: tokenising, sections, keys, dotted names and fields.
#include <stdio.h>

#include "line_field.h"
#include "script_fixture.h"

#include <random>
#include <string>
#include <vector>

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

TEST_F(ScriptTest, ScriptAboveTheLimitIsRefusedWhole)
{
    // The last line of a script of exactly the largest size is read; one
    // byte more and the script is refused, never read in part, and setup can
    // say why.
    std::string head = "[s]\r\n;";
    std::string tail = "\r\nlast=1";
    std::string text = head + std::string(INF_MAX_FILE_SIZE - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(text.size(), (size_t)INF_MAX_FILE_SIZE);
    load(text);
    EXPECT_EQ(value("s.last"), "1");
    EXPECT_EQ(InfScriptTooLarge(dir.file("appsetup.inf").c_str()), 0);

    FreeInfBuffer(NULL);
    EXPECT_EQ(CurrentScript, (InfScript)NULL);
    for (size_t size : {(size_t)INF_MAX_FILE_SIZE + 1, (size_t)INF_MAX_FILE_SIZE + 4}) {
        SCOPED_TRACE(size);
        std::string big = "x=1\r\n" + std::string(size - 5, ' ');
        std::string path = dir.write("big.inf", big);
        EXPECT_EQ(LoadInfFile(path.c_str()), (InfScript)NULL);
        EXPECT_EQ(InfScriptTooLarge(path.c_str()), 1);
    }
    EXPECT_EQ(InfScriptTooLarge(dir.file("missing.inf").c_str()), 0);
}

// The script of a product of 10,000 files, each on a line of its own in one
// of 100 sections (about 620 KB, lines crossing every 64 KB boundary): every
// section and line is read, the last line of the last section too.
TEST_F(ScriptTest, ScriptOfTenThousandFileLinesIsReadWhole)
{
    std::string text = "[app.copy.appstuff]\r\n";
    std::string sections;
    char line[128];
    for (int folder = 0; folder < 100; ++folder) {
        snprintf(line, sizeof line, "#o%03d,\"$(APPPATH)\\Ordner %03d der Produktdateien\"\r\n", folder, folder);
        text += line;
        snprintf(line, sizeof line, "[o%03d]\r\n", folder);
        sections += line;
        for (int file = 0; file < 100; ++file) {
            snprintf(line, sizeof line, "\"1:o%03d\\Datei %05d aus dem Produkt mit langem Namen.dat\",,1\r\n", folder,
                     folder * 100 + file);
            sections += line;
        }
    }
    load(text + sections);
    ASSERT_GT((text + sections).size(), 600000u);
    EXPECT_EQ(InfCountLines(InfFindSection(NULL, "app.copy.appstuff")), 100);
    int lines = 0;
    std::string last;
    for (int folder = 0; folder < 100; ++folder) {
        snprintf(line, sizeof line, "o%03d", folder);
        for (InfLine l = InfFindSection(NULL, line); l; l = InfNextLine(l), ++lines) {
            char field[260];
            GetLineField(l, 1, field, sizeof field);
            last = field;
        }
    }
    EXPECT_EQ(lines, 10000);
    EXPECT_EQ(last, "1:o099\\Datei 09999 aus dem Produkt mit langem Namen.dat");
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

// Scripts spoilt in every way a damaged medium or a careless edit can: bytes
// replaced by the reader's own marks, runs of them put in, lines cut, the file
// cut off, a line repeated into one of thousands of bytes.  Each is read, and
// every section, line, field and key the scripts name is looked up, with
// fields into small and large buffers.  Nothing may fault, hang or write
// beyond the caller's buffer, and a text given back ends within it.
TEST_F(ScriptTest, SpoiltScriptsAreReadWithoutFault)
{
    const std::string seed =
        "; a script\r\n"
        "[dialogdeu]\r\n"
        "appname=\"Vanto 1\"\r\n"
        "caption = \"Vanto 1 Setup\" ; note\r\n"
        "windowpos=10,20\r\n"
        "defdir32=\"Quorvantis\\Vanto 1\"\r\n"
        "ini=$INI(x.ini,Paths,Base,C:\\Default)\\sub\r\n"
        "[disks]\r\n"
        "1=.,\"Diskette 1\",,42\r\n"
        "2=\"b:\\\",Disk 2\r\n"
        "[app.copy.appstuff]\r\n"
        "#program.files,$(APPPATH)\r\n"
        "?help.files,$(APPPATH)\\help\r\n"
        "[program.files]\r\n"
        "1:program.exe,\"Programm\",60\r\n"
        "$IFOS(WINNT)$NOT$IFOS(WIN95) 1:nt.dll,\"NT\",10\r\n"
        "$IFMODULE(m1)$IFINI(win.ini,windows,load,x) 2:mod.dll,Mod,5\r\n"
        "$IFVIEWER(.txt\r\n"
        "[\"Vanto 1\"]\r\n"
        "\"Vanto\",$(APPPATH)\\p.exe,,0,$(APPPATH),\"-\"\"a b\"\"\",\"Beschreibung\"\r\n"
        "[Empty]\r\n";
    const char marks[] = "\"[];=,$()\\\r\n \t?#:\x1a\xff\xe4";
    std::mt19937 random(2026);
    auto below = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    const char* keys[] = {"appname", "caption", "windowpos", "defdir32", "ini", "1", "2", "", "=", "\""};
    const char* dotted[] = {"dialogdeu.appname", "disks.1", "program.files.1:program.exe", ".", "..", "a.", ".b",
                            "dialogdeu.ini"};
    for (int round = 0; round < 1000; ++round) {
        std::string text = seed;
        for (int change = 1 + below(6); change > 0; --change) {
            size_t at = below(text.size() + 1);
            switch (below(6)) {
            case 0:  // a byte replaced by a mark, or by NUL
                if (at < text.size())
                    text[at] = below(8) ? marks[below(sizeof marks - 1)] : '\0';
                break;
            case 1: {  // a run of marks put in
                std::string run;
                for (size_t n = 1 + below(40); n; --n)
                    run += marks[below(sizeof marks - 1)];
                text.insert(at, run);
                break;
            }
            case 2:  // a piece cut out
                text.erase(at, below(60));
                break;
            case 3:  // the file cut off
                text.resize(at);
                break;
            case 4: {  // a piece repeated into a long line
                std::string piece = text.substr(at, 1 + below(30));
                std::string run;
                for (size_t n = below(400); n; --n)
                    run += piece;
                text.insert(at, run);
                break;
            }
            default:  // a line end dropped or doubled
                text.insert(at, below(2) ? "\r\n" : "\n\n");
                break;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        InfScript script = load(text);
        ASSERT_NE(script, (InfScript)NULL);
        // Every section header the block holds, and the seed's own names.
        std::vector<std::string> sections = {"dialogdeu", "disks", "app.copy.appstuff", "program.files",
                                             "\"Vanto 1\"", "Vanto 1", "Empty", ""};
        const std::string tokens = block(script);
        for (size_t i = 0; i < tokens.size(); i += strlen(tokens.c_str() + i) + 1)
            if (tokens[i] == '[')
                sections.push_back(tokens.substr(i + 1, tokens.find_first_of("]", i) - i - 1).c_str());
        for (const std::string& name : sections) {
            int walked = 0;
            for (InfLine line = InfFindSection(NULL, name.c_str()); line && walked < 100000;
                 line = InfNextLine(line), ++walked) {
                for (int n = -1; n <= 8; ++n) {
                    char small[8], large[300];
                    memset(small, '#', sizeof small);
                    memset(large, '#', sizeof large);
                    int found = GetLineField(line, n, small, sizeof small - 1);
                    GetLineField(line, n, large, sizeof large - 1);
                    ASSERT_EQ(small[sizeof small - 1], '#') << "field " << n << " wrote past its buffer";
                    ASSERT_EQ(large[sizeof large - 1], '#') << "field " << n << " wrote past its buffer";
                    if (found || n != 0) {  // a missing key leaves the buffer as it was
                        ASSERT_NE(memchr(small, 0, sizeof small - 1), nullptr) << "field " << n;
                        ASSERT_NE(memchr(large, 0, sizeof large - 1), nullptr) << "field " << n;
                    }
                    InfGetIntField(line, n, -1);
                }
                for (const char* key : keys) {
                    char out[12];
                    memset(out, '#', sizeof out);
                    InfFindKey(line, key, out, sizeof out - 1);
                    ASSERT_EQ(out[sizeof out - 1], '#') << "key " << key << " wrote past its buffer";
                    ASSERT_NE(memchr(out, 0, sizeof out - 1), nullptr);
                }
                FindFieldSeparator(line);
            }
            ASSERT_LT(walked, 100000) << "section " << name << " never ends";
            InfCountLines(InfFindSection(NULL, name.c_str()));
        }
        for (const char* name : dotted) {
            char out[10];
            memset(out, '#', sizeof out);
            InfGetDottedValue(name, out, sizeof out - 1);
            ASSERT_EQ(out[sizeof out - 1], '#') << name << " wrote past its buffer";
            InfGetDottedInt(name, 0);
        }
    }
}

}  // namespace
