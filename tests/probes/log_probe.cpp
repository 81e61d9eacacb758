// Child process for the logger tests: logs COUNT lines "line N" (or one line of LENGTH 'x'
// characters with "long LENGTH"), then, with "dump", replays the ring on standard output.
#include "base/Logger.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    using namespace Quillmere;
    if (argc >= 3 && std::strcmp(argv[1], "long") == 0) {
        LogInfo("%s", std::string(std::atoi(argv[2]), 'x').c_str());
        return 0;
    }
    const int count = argc >= 2 ? std::atoi(argv[1]) : 0;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 1)
            LogWarn("line %d", i);
        else if (i % 3 == 2)
            LogError("line %d", i);
        else
            LogInfo("line %d", i);
    }
    if (argc >= 3 && std::strcmp(argv[2], "dump") == 0) DumpLogRing(1);
    return 0;
}
