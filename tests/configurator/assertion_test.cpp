// The test programs themselves: an assertion of the toolkit fails the test
// that runs, with the assertion's text, instead of a modal box that holds the
// program until ctest ends it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace {

TEST(ToolkitAssertion, FailsTheRunningTestWithItsText)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a failure the toolkit was told of"), "a failure the toolkit was told of");
    const int slots = 3;
    EXPECT_NONFATAL_FAILURE(wxASSERT_MSG(slots > 5, "fewer slots than asked for"), "slots > 5");
    EXPECT_NONFATAL_FAILURE([&] { wxCHECK_RET(slots == 4, "a check that returns"); }(), "a check that returns");
    // One of the toolkit's own checks: a format that does not fit its argument.
    EXPECT_NONFATAL_FAILURE(wxString::Format("%d", "three"), "format specifier doesn't match argument type");
    // A condition that holds is no failure.
    wxASSERT_MSG(slots == 3, "never shown");
}

// Run only by the ctest test "configurator_tests.toolkit_assertion_ends_at_once",
// which expects this program to fail within seconds and to name the
// assertion.
TEST(ToolkitAssertion, DISABLED_FiresInATest)
{
    wxFAIL_MSG("a deliberate toolkit assertion");
}

} // namespace
