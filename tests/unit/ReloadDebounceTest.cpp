// ReloadDebounce with a real file rewritten in steps: no reload while it is being written, one
// once it has settled, none for a change that left it as shown, and a file deleted and written
// again followed.
#include "window/ReloadDebounce.h"

#include "support/TestSupport.h"
#include "window/ReadingStateStore.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

FileVersion VersionOf(const std::filesystem::path& file) {
    const auto key = ReadingStateStore::KeyFor(file);
    return key ? FileVersion{true, key->size, key->modifiedNs} : FileVersion{};
}

using Step = ReloadDebounce::Step;

} // namespace

TEST(ReloadDebounce, ReloadsOnceTheRewrittenFileSettles) {
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "paper.pdf";
    WriteFile(pdf, "%PDF-1.4 first version");
    ReloadDebounce debounce;
    debounce.Shown(VersionOf(pdf));
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 0), Step::Idle);

    // A build writes the file in three steps, 100 ms apart.
    WriteFile(pdf, "%PDF-1.4 sec");
    debounce.Changed(VersionOf(pdf), 1000);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1100), Step::Wait);
    WriteFile(pdf, "%PDF-1.4 second vers");
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1200), Step::Wait);
    WriteFile(pdf, "%PDF-1.4 second version, whole");
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1300), Step::Wait);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1500), Step::Wait); // quiet for 200 ms only
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1600), Step::Reload);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 1700), Step::Idle); // once
    debounce.Shown(VersionOf(pdf));

    // The notes file saved beside it changes the folder, not the file: no reload.
    WriteFile(dir.path() / "paper.pdf.quillmere_notes.json", "{}");
    debounce.Changed(VersionOf(pdf), 2000);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 2400), Step::Idle);
}

TEST(ReloadDebounce, AFileDeletedAndWrittenAgainIsFollowed) {
    TempDir dir;
    const std::filesystem::path pdf = dir.path() / "paper.pdf";
    WriteFile(pdf, "%PDF-1.4 first");
    ReloadDebounce debounce;
    debounce.Shown(VersionOf(pdf));

    std::filesystem::remove(pdf);
    debounce.Changed(VersionOf(pdf), 0);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 5000), Step::Wait); // gone: waits, however long
    WriteFile(pdf, "%PDF-1.4 rebuilt, a little longer");
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 5100), Step::Wait);
    EXPECT_EQ(debounce.Poll(VersionOf(pdf), 5400), Step::Reload);
}
