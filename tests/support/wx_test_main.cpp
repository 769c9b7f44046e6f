// Entry point of the configurator's test programs: the application object
// exists (every class reaches it through wxGetApp) and the toolkit is set up,
// but the start-up sequence with its main window does not run.
#include "app.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CApp);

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
    wxGetApp().setIdentity();
    return RUN_ALL_TESTS();
}
