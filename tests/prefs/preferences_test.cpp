/*
 * Checks how Preferences::Load turns SaveData/preferences.hjson under a base directory into the
 * static tree Preferences::All. A missing file is created from the default text, a readable one is
 * used as it stands, and an unusable one stays on disk while the defaults are used in memory. Load
 * takes the default text as an optional second argument and otherwise uses kDefaultText. Because
 * the tree is static, the fixture resets it around every test.
 */
#include "prefs/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "platform/hjson/hjson.h"
#include "support/temp_dir.h"
#include "ui/input_manager.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Preferences::Reset();
        // Lets a test write its own file before Load runs.
        fs::create_directories(file.parent_path());
    }
    void TearDown() override { Preferences::Reset(); }

    TempDir tmp;
    // Built from tmp, which must therefore be declared first.
    fs::path file = tmp.path() / "SaveData" / "preferences.hjson";
};

TEST_F(PreferencesTest, MissingFileIsWrittenFromTheDefaultText) {
    // Removes the folder too, so Load has to create the directories as well as the file.
    fs::remove_all(tmp.path() / "SaveData");
    Preferences::Load(tmp.path().string(), "{ keyBindings: { cancel: \"Escape\" } }");
    // The text is written as given, not as a new rendering of the parsed tree.
    EXPECT_EQ(ReadText(file), "{ keyBindings: { cancel: \"Escape\" } }");
    EXPECT_EQ(Preferences::All["keyBindings"]["cancel"], "Escape");
    EXPECT_TRUE(fs::is_directory(tmp.path() / "SaveData" / "Voice bookmarks"));
}

TEST_F(PreferencesTest, AnExistingFileIsReadAndNeverOverwritten) {
    const std::string text =
        "# mine\nkeyBindings: {\n  advanceText: [\n    Space\n    Numpad Enter\n  ]\n}\nextra: 1\n";
    WriteText(file, text);
    Preferences::Load(tmp.path().string());
    EXPECT_EQ(ReadText(file), text);
    // An unquoted string runs to the end of its line, so the space stays part of the key name.
    EXPECT_EQ(Preferences::All["keyBindings"]["advanceText"][1], "Numpad Enter");
    EXPECT_EQ(Preferences::All["extra"], 1);
}

TEST_F(PreferencesTest, AnUnusableFileIsKeptAndTheDefaultsAreUsed) {
    struct Case {
        const char* what;
        const char* text;
        // A piece of the expected log message: a syntax error reports its line, a wrong root says
        // what it is not.
        const char* logged;
    };
    for (const Case& c :
         {Case{"unclosed object", "{\n  keyBindings: {\n    cancel: [Escape\n", "line"},
          Case{"root is an array", "[1, 2]", "not an object"}}) {
        SCOPED_TRACE(c.what);
        WriteText(file, c.text);
        log::Capture logged;
        Preferences::Load(tmp.path().string(), "{ keyBindings: { fullscreen: \"F11\" } }");
        EXPECT_EQ(ReadText(file), c.text);
        EXPECT_EQ(Preferences::All["keyBindings"]["fullscreen"], "F11");
        EXPECT_TRUE(logged.contains("preferences.hjson")) << logged.text();
        EXPECT_TRUE(logged.contains(c.logged)) << logged.text();
    }
    // The file still holds "[1, 2]", so Load turns to the defaults. These are no object either and
    // leave nothing to fall back on, hence the exception.
    EXPECT_THROW(Preferences::Load(tmp.path().string(), "[not an object]"), FormatError);
}

// The built-in text binds every input event to key names, in the form the input layer reads:
// a string or an array of strings per event name.
TEST_F(PreferencesTest, BuiltInDefaultBindsEveryInputEvent) {
    // The ordered type keeps the keys as they stand in the text, which the comparison with
    // kEventNames below depends on.
    const nlohmann::ordered_json root = platform::hjson::Parse(Preferences::kDefaultText);
    ASSERT_TRUE(root.contains("keyBindings"));
    const auto& bindings = root["keyBindings"];
    ASSERT_TRUE(bindings.is_object());
    std::vector<std::string> events;
    for (const auto& [name, keys] : bindings.items()) {
        events.push_back(name);
        ASSERT_TRUE(keys.is_array()) << name;
        EXPECT_FALSE(keys.empty()) << name;
        for (const auto& key : keys) EXPECT_TRUE(key.is_string()) << name;
    }
    // Exactly the events the input manager raises, in its order.
    const std::vector<std::string> raised(InputManager::kEventNames.begin(), InputManager::kEventNames.end());
    // Compares order as well as names, so an event added or moved in one list must be changed in
    // the other.
    EXPECT_EQ(events, raised);

    Preferences::Load(tmp.path().string());
    EXPECT_EQ(Preferences::All, root);
    EXPECT_EQ(ReadText(file), std::string(Preferences::kDefaultText));
}

}  // namespace
}  // namespace bramble
