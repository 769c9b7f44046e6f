// Names, paths and replies quoted in messages are cut to a readable length.
#include "messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Elided, LongTextKeepsItsStartAndItsEnd)
{
    // The 319-character path at limit 40 leaves 37 units beside the mark: 19 from the start and 18
    // from the end. The cut cases show the start taking the larger half, as 161 characters at
    // limit 160 keep 79 + 3 + 78.
    const wxString path = "C:\\setups\\" + wxString('x', 300) + "\\hall.qds";
    struct Case { const char* what; wxString text; size_t max; wxString expected; };
    const Case cases[] = {
        {"short", "hall.qds", 160, "hall.qds"},
        {"exactly the limit", wxString('a', 160), 160, wxString('a', 160)},
        {"one over the limit", wxString('a', 80) + "b" + wxString('c', 80), 160,
         wxString('a', 79) + "..." + wxString('c', 78)},
        {"a long path", path, 40, "C:\\setups\\" + wxString('x', 9) + "..." + wxString('x', 9) + "\\hall.qds"},
        {"a limit no longer than the mark", "abcdef", 3, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(elided(c.text, c.max), c.expected);
        // This second check holds each result within the limit, including limit 3, where only the
        // mark is left.
        EXPECT_LE(elided(c.text, c.max).length(), c.max);
    }
}

TEST(Elided, NeverSplitsACharacterOfTwoUnits)
{
    // U+1F3B8 is written as a surrogate pair; it lies across both cuts.
    const wxString guitar = wxString::FromUTF8("\xF0\x9F\x8E\xB8");
    ASSERT_EQ(guitar.length(), 2u);
    const wxString text = wxString('a', 3) + guitar + wxString('b', 10) + guitar + wxString('c', 3);
    // The text is 20 units long, and limit 11 leaves 8. Four units from each side would split a
    // pair, so each side keeps three, giving 9 units.
    const wxString cut = elided(text, 11);
    EXPECT_EQ(cut, "aaa...ccc");
    // Limits 10 and 12 move each cut by one unit around the pairs, and every result gets the same
    // scan.
    for (const wxString& sample : {elided(text, 10), elided(text, 12), cut}) {
        for (size_t i = 0; i < sample.length(); ++i) {
            const auto unit = sample[i].GetValue();
            // A high surrogate must be followed by a low one, which the scan then skips. A low
            // surrogate met on its own means a cut split a pair.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                ASSERT_LT(i + 1, sample.length()) << sample;
                const auto next = sample[i + 1].GetValue();
                EXPECT_TRUE(next >= 0xDC00 && next <= 0xDFFF) << sample;
                ++i;
            } else {
                EXPECT_FALSE(unit >= 0xDC00 && unit <= 0xDFFF) << sample;
            }
        }
    }
}

} // namespace
