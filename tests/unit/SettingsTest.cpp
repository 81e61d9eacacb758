// Settings: where the file lives, defaults for a missing or damaged file, values written at
// once and read back by the next start, and a write that cannot happen reported, not hidden.
#include "base/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace Quillmere;
using namespace QuillmereTest;

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old, had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

  private:
    const char* name;
    std::string saved;
    bool had = false;
};

} // namespace

TEST(Settings, DefaultPathFollowsXdgConfigHomeThenHome) {
    ScopedEnv home("HOME", "/home/reader");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(Settings::DefaultPath(), "/cfg/quillmere/settings.json");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(Settings::DefaultPath(), "/home/reader/.config/quillmere/settings.json");
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "relative/dir"); // not absolute: ignored, as XDG says
        EXPECT_EQ(Settings::DefaultPath(), "/home/reader/.config/quillmere/settings.json");
    }
}

TEST(Settings, MissingOrDamagedFilesGiveDefaults) {
    TempDir dir;
    const std::string file = (dir.path() / "settings.json").string();
    struct Case {
        const char* contents; // null: no file
        bool loads;
    };
    const Case cases[] = {
        {nullptr, true},
        {"{\"recolour_pictures\": true, \"other\": \"x\"}", true},
        {"{\"recolour_pictures\": tr", false},      // cut short
        {"[true]", false},                          // not an object
        {"{\"recolour_pictures\": \"yes\"}", true}, // a value of the wrong type reads its default
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        if (c.contents) WriteFile(file, c.contents);
        Settings s(file);
        std::string problem;
        EXPECT_EQ(s.Load(&problem), c.loads) << (c.contents ? c.contents : "(none)");
        EXPECT_EQ(problem.empty(), c.loads);
        const bool want = c.contents && std::string(c.contents).find("true,") != std::string::npos;
        EXPECT_EQ(s.GetBool("recolour_pictures", false), want) << (c.contents ? c.contents : "");
        EXPECT_TRUE(s.GetBool("absent", true));
        EXPECT_EQ(s.GetString("other", "d"), want ? "x" : "d");
    }
}

TEST(Settings, ChangesAreWrittenAtOnceAndReadBackByTheNextStart) {
    TempDir dir;
    const std::string file = (dir.path() / "deeper" / "quillmere" / "settings.json").string();
    {
        Settings s(file);
        ASSERT_TRUE(s.Load());
        std::string error;
        ASSERT_TRUE(s.SetBool("recolour_pictures", true, &error)) << error;
        ASSERT_TRUE(s.SetString("name", "value", &error)) << error;
    }
    EXPECT_EQ(ReadFile(file), "{\n  \"name\": \"value\",\n  \"recolour_pictures\": true\n}\n");
    Settings next(file);
    ASSERT_TRUE(next.Load());
    EXPECT_TRUE(next.GetBool("recolour_pictures", false));
    EXPECT_EQ(next.GetString("name", ""), "value");
    // A damaged file is replaced by the next change, keeping nothing of it.
    WriteFile(file, "garbage");
    Settings damaged(file);
    EXPECT_FALSE(damaged.Load());
    ASSERT_TRUE(damaged.SetBool("recolour_pictures", false));
    Settings after(file);
    ASSERT_TRUE(after.Load());
    EXPECT_FALSE(after.GetBool("recolour_pictures", true));
}

TEST(Settings, AWriteThatCannotHappenIsReported) {
    TempDir dir;
    // A directory stands where the file should be: neither read nor replaced.
    const std::filesystem::path file = dir.path() / "settings.json";
    std::filesystem::create_directory(file);
    Settings s(file.string());
    std::string problem;
    EXPECT_FALSE(s.Load(&problem));
    EXPECT_FALSE(problem.empty());
    std::string error;
    EXPECT_FALSE(s.SetBool("recolour_pictures", true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(s.GetBool("recolour_pictures", false)); // kept for this run
    EXPECT_TRUE(std::filesystem::is_directory(file));
}
