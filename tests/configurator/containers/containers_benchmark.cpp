// Benchmark of the setup containers: indexes a tree of 20,000 files (2,000 of
// them containers) in 200 folders, times Wine's own listing of the same tree
// (cmd /c dir /s /b *.qds) for comparison, and reads and checks a container of
// about 1 MB.  Prints the times; the index should take at most twice as long as
// the listing.  Fails only on a wrong result, never on a time.
// Usage: containers_benchmark CONTAINER.qds TREE-FOLDER
#include "app.h"
#include "container.h"
#include "setupfile.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/textfile.h>

#include <windows.h>

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CApp);

namespace {

const int kTopFolders = 20;
const int kSubfolders = 10;     // 20 x 10 = 200 folders
const int kFilesPerFolder = 100; // 20,000 files
const int kContainersPerFolder = 10; // 2,000 containers

bool touch(const wxString& path)
{
    const HANDLE h = CreateFileW(path.wc_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
    return true;
}

// The tree is made once and kept in the build folder for later runs.
bool makeTree(const wxString& root)
{
    const wxString done = root + "\\complete.marker";
    if (wxFileExists(done))
        return true;
    for (int t = 0; t < kTopFolders; ++t) {
        for (int s = 0; s < kSubfolders; ++s) {
            const wxString folder = wxString::Format("%s\\group%02d\\folder%02d", root, t, s);
            if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
                return false;
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const wxString name = f < kContainersPerFolder
                                          ? wxString::Format("setup%02d%02d%02d.qds", t, s, f)
                                          : wxString::Format("other%02d%02d%02d.%s", t, s, f, f % 2 ? "txt" : "xml");
                if (!touch(folder + "\\" + name))
                    return false;
            }
        }
    }
    return touch(done);
}

// Runs cmd's recursive listing of *.qds in `root`; returns its time in ms and
// the number of lines it wrote, or -1 when cmd could not be started.
long timeListing(const wxString& root, const wxString& output, long* lines)
{
    wxString command = "cmd.exe /c dir /s /b *.qds > \"" + output + "\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    wxStopWatch watch;
    if (!CreateProcessW(nullptr, command.wchar_str(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        root.wc_str(), &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    const long ms = watch.Time();
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    wxTextFile listing(output);
    *lines = listing.Open() ? static_cast<long>(listing.GetLineCount()) : 0;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new CApp);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk() || argc != 3) {
        std::fprintf(stderr, "usage: containers_benchmark CONTAINER.qds TREE-FOLDER\n");
        return 2;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const wxString container = argv[1];
    wxString tree = argv[2];
    tree.Replace("/", "\\");
    int failures = 0;

    if (!makeTree(tree)) {
        std::fprintf(stderr, "cannot make the tree in %s\n", static_cast<const char*>(tree.utf8_str()));
        return 1;
    }
    const wxString listingFile = tree + "-listing.txt";
    long lines = 0;
    timeListing(tree, listingFile, &lines); // once to warm the caches, as the index finds them

    wxStopWatch indexWatch;
    CContainer index;
    index.scanDirectory(tree);
    const long indexMs = indexWatch.Time();

    const long listingMs = timeListing(tree, listingFile, &lines);
    const int expected = kTopFolders * kSubfolders * kContainersPerFolder;
    if (index.size() != static_cast<size_t>(expected)) {
        std::fprintf(stderr, "index holds %zu containers, expected %d\n", index.size(), expected);
        ++failures;
    }
    if (listingMs < 0 || lines != expected) {
        std::fprintf(stderr, "cmd listed %ld containers, expected %d\n", lines, expected);
        ++failures;
    }

    wxStopWatch readWatch;
    const QdsContents contents = readSetupContainer(container);
    const long readMs = readWatch.Time();
    if (!contents.ok() || contents.upperText.empty() || contents.lowerText.empty()) {
        std::fprintf(stderr, "the container %s did not read\n", static_cast<const char*>(container.utf8_str()));
        ++failures;
    }
    const wxULongLong size = wxFileName::GetSize(container);

    std::printf("index of %d files (%d containers) in %d folders: %ld ms\n", kTopFolders * kSubfolders * kFilesPerFolder,
                expected, kTopFolders * kSubfolders, indexMs);
    std::printf("cmd /c dir /s /b *.qds of the same tree: %ld ms\n", listingMs);
    std::printf("index / listing: %.2f (target: at most 2.00)%s\n",
                listingMs > 0 ? static_cast<double>(indexMs) / listingMs : 0.0,
                listingMs > 0 && indexMs > 2 * listingMs ? "  OVER TARGET" : "");
    std::printf("read and check a container of %s bytes: %ld ms\n",
                static_cast<const char*>(size.ToString().utf8_str()), readMs);
    return failures == 0 ? 0 : 1;
}
