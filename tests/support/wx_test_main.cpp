// Entry point of the configurator's test programs: the application object
// exists (every class reaches it through wxGetApp) and the toolkit is set up,
// but the start-up sequence with its main window does not run.
//
// An assertion of the toolkit fails the test that runs, with the
// assertion's text, and the test goes on: the toolkit's own handler would
// open a modal box that nobody answers, and the test would hang until ctest
// ends it, printing nothing.
#include "app.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CApp);

namespace {

void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << "toolkit assertion in " << func << ": " << cond << " " << msg;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new CApp);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        // Said before any test runs, so a run that ends here is not silent.
        std::fprintf(stderr, "%s: the toolkit could not be initialised; no test ran\n", argv[0]);
        std::fflush(stderr);
        return 2;
    }
    wxSetAssertHandler(failOnAssert);
    wxGetApp().setIdentity();
    return RUN_ALL_TESTS();
}
