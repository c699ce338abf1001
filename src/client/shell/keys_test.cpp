/*
 * Checks the key table, the order of actions, and how key bindings are loaded from, changed in and
 * saved to keys.txt. The fixture points TALVERI_SETTINGS at a temporary folder before a test body
 * runs, so load_or_default and the saves behind bind work on files the test can write and read
 * back. A typical test writes a file, loads it, binds or captures a key, then compares the
 * bindings in memory or the text on disk. Expected swaps rest on the default bindings, such as
 * attack on Ctrl and interact on Space.
 */
#include "client/shell/keys.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "client/shell/log_capture_testing.hpp"

namespace fs = std::filesystem;
using client::keys::Action;
using client::keys::KeyBindings;

namespace {

// Compared byte for byte, so the action order, the spaces around "=" and the final line feed all
// count. Slot numbers and keys part ways at the end of the row: hotbar10 is on 0, hotbar11 on -
// and hotbar12 on =.
constexpr const char* kDefaultText =
    "attack = Ctrl\ninteract = Space\ninventory = I\ncharacter = C\ntrade = T\nspells = K\n"
    "staff = P\nguild = G\nhotbar1 = 1\nhotbar2 = 2\nhotbar3 = 3\nhotbar4 = 4\nhotbar5 = 5\n"
    "hotbar6 = 6\nhotbar7 = 7\nhotbar8 = 8\nhotbar9 = 9\nhotbar10 = 0\nhotbar11 = -\nhotbar12 = =\n";

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs that overlap out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("keys-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run can leave its folder behind and process ids are reused; a stale keys.txt would
    // break the tests that expect no file.
    fs::remove_all(dir_);
    // The settings folder is named but not created, so the first save has to make it.
    env_.set("TALVERI_SETTINGS", (dir_ / "settings").c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path keys_file() const { return dir_ / "settings" / "keys.txt"; }
  void write(const std::string& text) {
    fs::create_directories(keys_file().parent_path());
    // Binary mode keeps line ends as given, which the "\r\n" cases need. Opening also truncates,
    // so a second write replaces the first text.
    std::ofstream(keys_file(), std::ios::binary) << text;
  }
  // Yields an empty string when the file is missing, so a comparison fails instead of the read
  // throwing.
  std::string read() const {
    std::ifstream in(keys_file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string key_of(const KeyBindings& b, Action a) const { return std::string(b.key(a).name); }

  fs::path dir_;
  client::testing::ScopedEnv env_;
};

TEST(KeyTable, NamesAreUniqueAndLookupFoldsOnlyAsciiLetters) {
  auto table = client::keys::key_table();
  std::set<std::string_view> names;
  for (const auto& key : table) names.insert(key.name);
  // The set merges equal names, so this counts distinct ones; adding or removing a named key means
  // changing the number.
  EXPECT_EQ(names.size(), 38u);
  // An unknown name gives null, so this stops the test before the lookups below are dereferenced.
  ASSERT_NE(client::keys::key_named("space"), nullptr);
  EXPECT_EQ(client::keys::key_named("sPaCe")->name, "Space");
  EXPECT_EQ(client::keys::key_named("ctrl")->name, "Ctrl");
  EXPECT_EQ(client::keys::key_named("b")->name, "B");
  // Lookup wants the whole name exactly: " Space" fails because trimming belongs to the file
  // loader, and "Spac" because a prefix is no match.
  for (const char* missing : {"W", "A", "S", "D", "Shift", "Escape", "F1", "Up", " Space", "Spac"}) {
    EXPECT_EQ(client::keys::key_named(missing), nullptr) << missing;
  }
  // Several scancodes can share one entry: the right-hand Control and Alt keys resolve to the same
  // names that a file would use.
  EXPECT_EQ(client::keys::key_with_code(SDL_SCANCODE_RCTRL)->name, "Ctrl");
  EXPECT_EQ(client::keys::key_with_code(SDL_SCANCODE_RALT)->name, "Alt");
  EXPECT_EQ(client::keys::key_with_code(SDL_SCANCODE_LSHIFT), nullptr);
  EXPECT_EQ(client::keys::key_with_code(SDL_SCANCODE_UNKNOWN), nullptr);
}

TEST(KeyActions, FixedOrderAndFileNames) {
  for (std::size_t i = 0; i < client::keys::kActionCount; ++i) {
    EXPECT_EQ(Action::at(i).position(), i);
  }
  EXPECT_EQ(Action::at(0), Action::Attack);
  EXPECT_EQ(Action::at(7), Action::Guild);
  // Eight named actions fill positions 0 to 7, so hotbar slot n sits at 8 + n. Slots count from
  // zero in code but from one in the file, which makes Hotbar(11) "hotbar12".
  EXPECT_EQ(Action::at(8), Action::Hotbar(0));
  EXPECT_EQ(Action::Hotbar(11).file_name(), "hotbar12");
  EXPECT_EQ(Action::Inventory.file_name(), "inventory");
}

TEST_F(KeysTest, DefaultsWriteTheDefaultFileByteForByte) {
  auto b = KeyBindings::load_or_default();
  EXPECT_EQ(b.path, keys_file());
  EXPECT_FALSE(b.waiting_for);
  EXPECT_EQ(b.to_text(), kDefaultText);
  // The first bind creates the missing folder and writes the whole file, even when unchanged.
  EXPECT_TRUE(b.bind(Action::Attack, SDL_SCANCODE_LCTRL));
  EXPECT_EQ(read(), kDefaultText);
}

TEST_F(KeysTest, LoadingIsLenient) {
  struct Case {
    const char* text;
    Action action;
    const char* want;
  };
  // A line that can't be used is skipped and leaves the default, so "Ctrl" as the wanted key for
  // attack means the line had no effect.
  const Case cases[] = {
      {"Attack = B\n", Action::Attack, "Ctrl"},             // action names are case-sensitive
      {"attack = space\n", Action::Attack, "Space"},        // key names fold ASCII case
      {"  attack\t=  b  \n", Action::Attack, "B"},          // trimmed both sides
      {"attack = W\n", Action::Attack, "Ctrl"},             // not in the table
      {"attack = Shift\n", Action::Attack, "Ctrl"},
      {"attack B\n", Action::Attack, "Ctrl"},               // no "="
      {"jump = B\n", Action::Attack, "Ctrl"},
      {"hotbar1 = =\n", Action::Hotbar(0), "="},            // split at the first "="
      {"hotbar12 = B\nhotbar12 =\n", Action::Hotbar(11), "B"},  // empty key name is skipped
      {"attack = B\nattack = E\n", Action::Attack, "E"},   // the later line wins
      {"guild = Tab\r\nstaff = Alt\r\n", Action::Guild, "Tab"},
      {"guild = Tab\r\nstaff = Alt\r\n", Action::Staff, "Alt"},
      {"trade = Z", Action::Trade, "Z"},                    // last line without a line feed
      {"", Action::Attack, "Ctrl"},
      {"attack = B\n\xC3\x28\n", Action::Attack, "Ctrl"},  // not UTF-8: all defaults
  };
  for (const auto& c : cases) {
    write(c.text);
    auto b = KeyBindings::load_or_default();
    EXPECT_EQ(key_of(b, c.action), c.want) << c.text;
  }
}

TEST_F(KeysTest, LoadingKeepsSharedKeysAndSavesKeyNamesInTableForm) {
  // A full exchange of two defaults: lines are applied without any swapping, so neither assignment
  // disturbs the other.
  write("interact = Ctrl\nattack = space\n");
  auto b = KeyBindings::load_or_default();
  EXPECT_EQ(key_of(b, Action::Attack), "Space");
  EXPECT_EQ(key_of(b, Action::Interact), "Ctrl");
  // Attack isn't mentioned and stays on its default Ctrl, so two actions now share a key. Loading
  // accepts that; swapping happens in bind.
  write("interact = ctrl\n");
  b = KeyBindings::load_or_default();
  EXPECT_EQ(b.key(Action::Attack), b.key(Action::Interact));
  b.save();
  std::string text = read();
  // The file said "ctrl"; the save writes the table's spelling instead of the text that was read.
  EXPECT_NE(text.find("attack = Ctrl\ninteract = Ctrl\n"), std::string::npos) << text;
}

TEST_F(KeysTest, BindSwapsWithTheFirstOtherHolderOnly) {
  // attack Ctrl, interact Space: binding Space to attack swaps the two.
  auto b = KeyBindings::load_or_default();
  EXPECT_TRUE(b.bind(Action::Attack, SDL_SCANCODE_SPACE));
  EXPECT_EQ(key_of(b, Action::Attack), "Space");
  EXPECT_EQ(key_of(b, Action::Interact), "Ctrl");
  // The first two lines take 15 and 16 characters, so 34 reaches three characters into the
  // inventory line and shows that the file goes on after the swapped pair.
  EXPECT_EQ(read().substr(0, 34), "attack = Space\ninteract = Ctrl\ninv");

  // Two holders of B: only the first in action order takes the old key.
  write("inventory = B\nhotbar3 = B\n");
  b = KeyBindings::load_or_default();
  EXPECT_TRUE(b.bind(Action::Guild, SDL_SCANCODE_B));
  EXPECT_EQ(key_of(b, Action::Guild), "B");
  // Guild gives up G. Inventory comes before hotbar3 in action order, so it receives G while
  // hotbar3 keeps B, now shared with guild.
  EXPECT_EQ(key_of(b, Action::Inventory), "G");
  EXPECT_EQ(key_of(b, Action::Hotbar(2)), "B");

  // A different hotbar slot is a different action.
  EXPECT_TRUE(b.bind(Action::Hotbar(0), SDL_SCANCODE_2));
  // Slot 0 held 1 and slot 1 held 2, so the two trade keys just as named actions do.
  EXPECT_EQ(key_of(b, Action::Hotbar(0)), "2");
  EXPECT_EQ(key_of(b, Action::Hotbar(1)), "1");
}

TEST_F(KeysTest, BindWithACodeOutsideTheTableChangesAndSavesNothing) {
  auto b = KeyBindings::load_or_default();
  EXPECT_FALSE(b.bind(Action::Attack, SDL_SCANCODE_LSHIFT));
  EXPECT_FALSE(b.bind(Action::Attack, SDL_SCANCODE_W));
  EXPECT_EQ(b.to_text(), kDefaultText);
  // A successful bind writes the file even when nothing changed, so its absence shows that a
  // refused bind ends before the save.
  EXPECT_FALSE(fs::exists(keys_file()));
}

TEST_F(KeysTest, WithoutASettingsFolderBindingWorksInMemoryOnly) {
  // Clearing all three variables leaves nothing to derive a settings folder from, so the loaded
  // bindings carry no path.
  env_.set("TALVERI_SETTINGS", nullptr);
  env_.set("HOME", nullptr);
  env_.set("XDG_CONFIG_HOME", nullptr);
  client::testing::LogCapture log;
  auto b = KeyBindings::load_or_default();
  EXPECT_FALSE(b.path);
  EXPECT_TRUE(b.bind(Action::Trade, SDL_SCANCODE_B));
  EXPECT_EQ(key_of(b, Action::Trade), "B");
  // Having no folder isn't treated as a failure: bind still succeeds and logs nothing, unlike the
  // failed save in the next test.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(KeysTest, AFailedSaveIsOneWarningAndKeepsTheBinding) {
  // The settings folder is a file, so the folder can't be made.
  fs::create_directories(dir_);
  // A plain file in the folder's place blocks its creation even for a privileged user, which
  // removing permissions would not do.
  std::ofstream(dir_ / "settings") << "not a folder";
  client::testing::LogCapture log;
  auto b = KeyBindings::load_or_default();
  EXPECT_TRUE(b.bind(Action::Attack, SDL_SCANCODE_B));
  EXPECT_EQ(key_of(b, Action::Attack), "B");
  auto lines = log.lines();
  // Exactly one line also shows that loading from the unusable folder was silent. The assertion
  // guards the access to lines[0].
  ASSERT_EQ(lines.size(), 1u);
  // Only the start is compared, because the system's reason for the failure follows it and varies
  // by platform.
  EXPECT_TRUE(lines[0].starts_with("warning client::keys: couldn't save the key bindings in " +
                                   keys_file().string() + ": "))
      << lines[0];
}

TEST(SettingsFolder, OverrideThenDesktopConvention) {
  struct Case {
    const char* settings;
    const char* home;
    const char* xdg;
    std::optional<fs::path> want;
  };
  // TALVERI_SETTINGS wins and is taken unchanged, even when relative. Otherwise an absolute
  // XDG_CONFIG_HOME comes before HOME, except on Apple systems, where HOME leads to the Library
  // folder. An empty path and nullopt are different results: the first is a folder setting, the
  // second means there is none.
  const Case cases[] = {
      {"/tmp/x", "/home/p", "/cfg", fs::path("/tmp/x")},
      {"", "/home/p", nullptr, fs::path("")},  // an empty override is used as it is
      {"relative/dir", nullptr, nullptr, fs::path("relative/dir")},
#if defined(__APPLE__)
      {nullptr, "/home/p", nullptr, fs::path("/home/p/Library/Application Support/talveri")},
#else
      {nullptr, "/home/p", "/cfg", fs::path("/cfg/talveri")},
      {nullptr, "/home/p", "cfg", fs::path("/home/p/.config/talveri")},  // relative is ignored
      {nullptr, "/home/p", nullptr, fs::path("/home/p/.config/talveri")},
#endif
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    client::testing::ScopedEnv env;
    env.set("TALVERI_SETTINGS", c.settings);
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(client::keys::settings_folder(), c.want)
        << (c.settings ? c.settings : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST_F(KeysTest, CaptureBindsTheFirstTableKeyAndEscapeCancels) {
  using V = std::vector<SDL_Scancode>;
  auto b = KeyBindings::load_or_default();

  // Idle: nothing happens.
  EXPECT_EQ(client::keys::capture(b, V{SDL_SCANCODE_B}), std::nullopt);
  EXPECT_EQ(key_of(b, Action::Attack), "Ctrl");

  // Setting waiting_for is what arms capture; while it is empty, presses are ignored.
  b.waiting_for = Action::Inventory;
  // Nothing pressed, or only keys outside the table: keep waiting.
  EXPECT_EQ(client::keys::capture(b, V{}), std::nullopt);
  EXPECT_EQ(client::keys::capture(b, V{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UP}), std::nullopt);
  // An unusable press must not end the wait, or touching Shift would silently cancel the
  // rebinding.
  EXPECT_EQ(b.waiting_for, Action::Inventory);
  EXPECT_FALSE(fs::exists(keys_file()));

  // Escape with a table key in the same frame cancels, whatever the order.
  EXPECT_EQ(client::keys::capture(b, V{SDL_SCANCODE_B, SDL_SCANCODE_ESCAPE}), std::nullopt);
  EXPECT_FALSE(b.waiting_for);
  // Cancelling clears the wait but leaves the old key, although B was listed before Escape.
  EXPECT_EQ(key_of(b, Action::Inventory), "I");

  // The right Control key binds "Ctrl"; the press is handed back to be consumed.
  b.waiting_for = Action::Inventory;
  // Shift is passed over as it isn't in the table. The result is the scancode actually pressed,
  // not the table's entry for Ctrl.
  EXPECT_EQ(client::keys::capture(b, V{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL}), SDL_SCANCODE_RCTRL);
  EXPECT_FALSE(b.waiting_for);
  EXPECT_EQ(key_of(b, Action::Inventory), "Ctrl");
  // Capture swaps as bind does: attack held Ctrl and gets inventory's old I.
  EXPECT_EQ(key_of(b, Action::Attack), "I");
  // No save is called here, so equal text after a reload shows that capture stored the change
  // itself.
  EXPECT_EQ(KeyBindings::load_or_default().to_text(), b.to_text());
}

}  // namespace
