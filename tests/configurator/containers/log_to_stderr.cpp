// The toolkit's log goes to stderr in these tests: a scan of a folder that
// cannot be listed logs an error, which the default GUI log would show in a
// message box that nobody closes when the program ends.
#include <gtest/gtest.h>
#include <wx/log.h>

namespace {

class LogToStderr : public ::testing::Environment
{
public:
    void SetUp() override { delete wxLog::SetActiveTarget(new wxLogStderr); }
};

::testing::Environment* const logToStderr = ::testing::AddGlobalTestEnvironment(new LogToStderr);

} // namespace
