// Entry point of the reader. Until the window exists it starts the logger and reports that the
// reader window is not built yet.
#include "app/CrashReporter.h"
#include "app/Logger.h"

int main(int argc, char** argv) {
    Quillmere::InstallCrashReporter(); // first: even a crash during start-up leaves a report
    using namespace Quillmere;
    LogInfo("Quillmere PDF Reader starting (build: %s %s)", __DATE__, __TIME__);
    LogError("The reader window is not part of this build yet; use quillmere-inspect");
    return 1;
}
