/*
 * Drives the GUI with hand-set input and checks what comes of it. The fixture tests add a GuiPass
 * system that draws widgets and shares its results through a resource; the test body then sets the
 * input, runs whole frames and reads that resource back. A widget's rectangle is known only once a
 * frame has drawn it, so a frame comes before the first click on it. Calls that work on the
 * current ImGui context, such as memory(), follow GuiContexts::primary(), which makes it current.
 * The font and helper tests need no app and call the functions directly.
 */
#include "engine/gui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui_stdlib.h>

#include <unistd.h>

#include <cfloat>
#include <filesystem>

#include "engine/app.hpp"
#include "engine/input.hpp"

namespace engine::gui {
namespace {

using ::testing::Optional;

// What the GUI-pass systems under test saw and did.
struct Probe {
  int clicks = 0;
  ImVec2 item_min, item_max;      // first probed item
  ImVec2 other_min, other_max;    // second probed item
  std::string field;
  // One entry per accepted drop: source slot × 10 + target slot. Negative entries mark a payload
  // that had to be refused.
  std::vector<int> dropped;
  std::vector<int> pressed_slots;
  ImVec2 window_pos, window_size;
  bool window_collapsed = false;
  int keyboard_runs = 0;
  int world_pointer_runs = 0;
};

ImVec2 centre(ImVec2 a, ImVec2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// An app with the GUI plugin, driven by hand-set engine input.
class GuiFixture : public ::testing::Test {
 protected:
  // The settings go in before the plugin, which reads them when it starts. Recording is on so that
  // tests can look widgets up by id, and time is manual so that it moves only when frame()
  // advances it.
  void SetUp() override {
    app.insert_resource(Cursor{}).insert_resource(MouseButtons{}).insert_resource(Keyboard{});
    app.insert_resource(InputEvents{});
    app.insert_resource(Probe{});
    GuiSettings settings;
    settings.record = true;
    app.insert_resource(settings);
    app.add_plugins(GuiPlugin{});
    app.world().resource<Time>().set_manual(true);
  }
  // Runs n frames of 1/60 s. Presses and releases are cleared after each update, so one set before
  // the call is seen by the first frame only; a button that is held must stay held through this,
  // as the drag test relies on it.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app.world().resource<Time>().advance(1.0 / 60);
      app.update();
      app.world().resource<MouseButtons>().clear();
      app.world().resource<Keyboard>().clear();
    }
  }
  void move(ImVec2 at) { app.world().resource<Cursor>().position = Vec2{at.x, at.y}; }
  // Takes three frames: one to let the GUI notice what the pointer is over, one with the button
  // down and one with it up. ImGui buttons count a click on release, so the result is there after
  // the last frame.
  void click(ImVec2 at) {
    move(at);
    frame();
    app.world().resource<MouseButtons>().press(MouseButton::Left);
    frame();
    app.world().resource<MouseButtons>().release(MouseButton::Left);
    frame();
  }
  // Press and release get a frame each, so the GUI sees the key go down before it comes up.
  void tap(Key k) {
    app.world().resource<Keyboard>().press(k);
    frame();
    app.world().resource<Keyboard>().release(k);
    frame();
  }
  Probe& probe() { return app.world().resource<Probe>(); }

  App app;
};

// Pins the window on every frame to x 20 to 320 and y 20 to 220, so that (700, 500) is sure to lie
// outside it. The caller must close it with ImGui::End().
void place_window(const char* id) {
  ImGui::SetNextWindowPos({20, 20}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({300, 200}, ImGuiCond_Always);
  begin_window("Under test", id);
}

TEST_F(GuiFixture, ButtonClickIsSeenOnceAndThePointerBelongsToTheGui) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    place_window("buttons");
    if (ImGui::Button("Press")) p->clicks++;
    p->item_min = ImGui::GetItemRectMin();
    p->item_max = ImGui::GetItemRectMax();
    ImGui::End();
  });
  // Stands for a game system that reads the pointer: it runs only in frames whose input the GUI
  // does not want.
  app.add_systems(Update, system([](ResMut<Probe> p) { p->world_pointer_runs++; })
                              .run_if(!condition(wants_pointer_input)));
  move({700, 500});  // over the world
  frame();
  EXPECT_EQ(probe().world_pointer_runs, 1);

  click(centre(probe().item_min, probe().item_max));
  EXPECT_EQ(probe().clicks, 1);
  EXPECT_TRUE(app.world().resource<GuiWants>().pointer);
  // All three frames of the click had the pointer over the window, so the count is still the 1
  // from before.
  EXPECT_EQ(probe().world_pointer_runs, 1);  // the world systems stayed off while over the window

  click({700, 500});
  EXPECT_EQ(probe().clicks, 1);

  // Pressed and released between two frames: still one click.
  move(centre(probe().item_min, probe().item_max));
  frame();
  app.world().resource<MouseButtons>().press(MouseButton::Left);
  app.world().resource<MouseButtons>().release(MouseButton::Left);
  // ImGui needs to see the button down in one frame and up in a later one, so the short click is
  // spread over two frames before it counts: 1 + 1 = 2.
  frame(2);
  EXPECT_EQ(probe().clicks, 2);
}

TEST_F(GuiFixture, TypedTextGoesIntoTheFocusedFieldAndTheKeyboardBelongsToTheGui) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    place_window("typing");
    ImGui::InputText("Name", &p->field);
    p->item_min = ImGui::GetItemRectMin();
    p->item_max = ImGui::GetItemRectMax();
    ImGui::End();
  });
  app.add_systems(Update, system([](ResMut<Probe> p) { p->keyboard_runs++; })
                              .run_if(condition(wants_keyboard_input)));
  move({700, 500});
  frame();
  EXPECT_FALSE(app.world().resource<GuiWants>().keyboard);

  // The item's rectangle takes in the label to the right of the field, so the click goes 20 pixels
  // in from the left edge instead of to the middle.
  click({probe().item_min.x + 20, centre(probe().item_min, probe().item_max).y});
  // Set after the click, since only a focused field takes text. The characters beyond ASCII show
  // that UTF-8 passes through whole.
  app.world().resource<InputEvents>().text = "Vík… – ×";
  frame(2);
  // Two frames ran but the text arrived once, so it must be used up by the frame that reads it.
  EXPECT_EQ(probe().field, "Vík… – ×");
  EXPECT_TRUE(app.world().resource<GuiWants>().keyboard);
  EXPECT_GT(probe().keyboard_runs, 0);

  tap(Key::Backspace);
  // One Backspace removes the whole "×", which is two bytes in UTF-8.
  EXPECT_EQ(probe().field, "Vík… – ");

  // Clicking beside the field gives the keyboard back to the game.
  click({700, 500});
  // GuiWants is taken as a frame starts, before the widgets run, so a loss of focus shows one
  // frame later.
  frame();
  EXPECT_FALSE(app.world().resource<GuiWants>().keyboard);
}

TEST_F(GuiFixture, DragFromOneSlotDropsItsPayloadOnAnother) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    place_window("slots");
    for (int slot = 0; slot < 2; ++slot) {
      // Both buttons are labelled "item"; without the slot they would share one id.
      SlotId id(slot);
      ImGui::Button("item", {40, 40});
      if (slot == 0) {
        p->item_min = ImGui::GetItemRectMin();
        p->item_max = ImGui::GetItemRectMax();
      } else {
        p->other_min = ImGui::GetItemRectMin();
        p->other_max = ImGui::GetItemRectMax();
      }
      // Source and target both attach to the last item drawn, here the button, so these calls must
      // come right after it.
      if (ImGui::BeginDragDropSource()) {
        set_payload("slot", slot);
        text("dragging");
        ImGui::EndDragDropSource();
      }
      // ImGui hands the payload over only when the mouse button is released, so nothing is added
      // while the drag hovers. From slot 0 onto slot 1 this gives 0 × 10 + 1 = 1.
      if (auto from = accept_payload<int>("slot")) p->dropped.push_back(*from * 10 + slot);
      // Another payload type, or a value of another size, never lands.
      if (accept_payload<int>("spell")) p->dropped.push_back(-1);
      // The type name matches but the payload is an int, so the size check in accept_payload turns
      // it down.
      if (accept_payload<double>("slot")) p->dropped.push_back(-2);
      ImGui::SameLine();
    }
    ImGui::End();
  });
  frame();
  ImVec2 from = centre(probe().item_min, probe().item_max);
  ImVec2 to = centre(probe().other_min, probe().other_max);
  move(from);
  frame();
  app.world().resource<MouseButtons>().press(MouseButton::Left);
  frame();
  // The button centres are at least 40 pixels apart, so each quarter step moves 10 pixels or more,
  // past ImGui's default drag threshold of 6. The frame after each step lets the drag begin and
  // then reach the target.
  for (int step = 1; step <= 4; ++step) {
    move({from.x + (to.x - from.x) * float(step) / 4, from.y});
    frame();
  }
  EXPECT_TRUE(probe().dropped.empty());
  app.world().resource<MouseButtons>().release(MouseButton::Left);
  frame(2);
  EXPECT_EQ(probe().dropped, std::vector<int>{1});  // from slot 0 onto slot 1
}

TEST_F(GuiFixture, SlotIdsKeepIconButtonsOfOneTextureApart) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    place_window("icons");
    // Just a number to serve as an id: no backend is attached, so nothing looks the texture up.
    ImTextureID atlas = reinterpret_cast<ImTextureID>(std::uintptr_t(7));
    for (int slot = 0; slot < 3; ++slot) {
      // ImGui 1.86's own ImageButton derives its id from the texture, so these three would clash
      // without the slot. The grid has 7 × 87 = 609 cells, so slots 0 to 2 always have a cell to
      // dereference.
      if (image_button(slot, atlas, {32, 32}, *atlas_cell(7, 87, std::uint32_t(slot))))
        p->pressed_slots.push_back(slot);
      if (slot == 1) {
        p->item_min = ImGui::GetItemRectMin();
        p->item_max = ImGui::GetItemRectMax();
      }
      ImGui::SameLine();
    }
    ImGui::End();
  });
  frame();
  click(centre(probe().item_min, probe().item_max));
  EXPECT_EQ(probe().pressed_slots, std::vector<int>{1});
}

TEST_F(GuiFixture, WindowPlaceIsRestoredFromSavedMemoryAndReadBack) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    // FirstUseEver, unlike the Always of place_window, gives way to a remembered place, which is
    // what this test is about.
    ImGui::SetNextWindowPos({300, 300}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({120, 90}, ImGuiCond_FirstUseEver);
    begin_window("Bag of Ann", "inventory");
    p->window_pos = ImGui::GetWindowPos();
    p->window_size = ImGui::GetWindowSize();
    p->window_collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
    ImGui::SetNextWindowPos({600, 10}, ImGuiCond_FirstUseEver);
    // Opened with plain ImGui and no separate id, so it is remembered under its whole title.
    ImGui::Begin("Plain");
    ImGui::End();
  });
  move({1000, 700});
  frame();  // the context exists from the first frame on
  // Called for its side effect: set_memory works on the current context.
  app.world().resource<GuiContexts>().primary();
  set_memory({{{"inventory", 100, 50, 200, 150, false}, {"Plain", 5, 6, 70, 80, false}}});
  frame();
  EXPECT_EQ(probe().window_pos.x, 100);
  EXPECT_EQ(probe().window_pos.y, 50);
  EXPECT_EQ(probe().window_size.x, 200);
  EXPECT_EQ(probe().window_size.y, 150);

  app.world().resource<GuiContexts>().primary();
  Memory saved = memory();
  // Compared in any order, since the order of the windows is not part of what memory() promises.
  EXPECT_THAT(saved.windows,
              ::testing::UnorderedElementsAre(WindowPlace{"inventory", 100, 50, 200, 150, false},
                                              WindowPlace{"Plain", 5, 6, 70, 80, false}));

  // A collapsed place applies to the live window too.
  set_memory({{{"inventory", 40, 30, 200, 150, true}}});
  frame();
  EXPECT_EQ(probe().window_pos.x, 40);
  EXPECT_TRUE(probe().window_collapsed);

  // Forgetting the places sends the window back to its first-use place.
  app.world().resource<GuiContexts>().primary();
  forget_window_places();
  frame();
  // The first-use values apply again: 300, not the 40 set just before.
  EXPECT_EQ(probe().window_pos.x, 300);
  EXPECT_EQ(probe().window_pos.y, 300);
}

TEST(GuiContext, PrimaryContextFollowsItsCarrierWhenNotMadeByItself) {
  App app;
  GuiSettings settings;
  // With this off, an update alone must not make a context; only an entity carrying
  // PrimaryGuiContext does.
  settings.auto_create_primary_context = false;
  app.insert_resource(settings);
  app.add_plugins(GuiPlugin{});
  app.update();
  EXPECT_EQ(app.world().resource<GuiContexts>().primary(), nullptr);

  Entity camera = app.world().spawn(PrimaryGuiContext{});
  app.update();
  EXPECT_NE(app.world().resource<GuiContexts>().primary(), nullptr);
  EXPECT_EQ(app.world().resource<GuiContexts>().primary_owner(), camera);
  // GetIO needs a current context, which the primary() calls above have set. A null name is how
  // ImGui's own ini file is turned off.
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);

  // The context lives as long as its carrier: the update after the despawn destroys it.
  app.world().despawn(camera);
  app.update();
  EXPECT_EQ(app.world().resource<GuiContexts>().primary(), nullptr);
}

// Needs the DejaVu files in the system's font folder, as the folder passed in does not exist.
TEST(GuiFonts, TheFourFacesCoverTheGameTexts) {
  GuiContexts contexts;
  FontSizes sizes;
  // No such folder: the system's faces stand in.
  contexts.create_primary(sizes, Entity::null(), {"/nonexistent/fonts"});
  const Fonts& f = contexts.fonts();
  ASSERT_NE(f.body, nullptr);
  EXPECT_NE(f.body, f.bold);
  EXPECT_FLOAT_EQ(f.body->FontSize, sizes.body);
  EXPECT_FLOAT_EQ(f.heading->FontSize, sizes.heading);
  EXPECT_FLOAT_EQ(f.title->FontSize, sizes.title);
  EXPECT_FLOAT_EQ(f.mono->FontSize, 20);
  EXPECT_FLOAT_EQ(f.cooldown->FontSize, 20);
  EXPECT_FLOAT_EQ(f.count->FontSize, 11);
  EXPECT_FLOAT_EQ(f.key->FontSize, 10);
  struct Face {
    ImFont* font;
    const char* name;
  };
  for (Face face : {Face{f.body, "DejaVuSans.ttf"}, Face{f.bold, "DejaVuSans-Bold.ttf"},
                    Face{f.mono, "DejaVuSansMono.ttf"}, Face{f.oblique, "DejaVuSans-Oblique.ttf"}}) {
    // A missing face is stood in for by the regular one, so a non-null font proves little. ImGui
    // keeps the file name in the font's config, and that shows which file was really loaded.
    EXPECT_THAT(std::string(face.font->ConfigData->Name), ::testing::HasSubstr(face.name));
    // The lookup without fallback returns null for a character the atlas lacks; the ordinary one
    // would return a substitute glyph and hide the gap.
    for (ImWchar c : {u'…', u'–', u'·', u'×', u'▾', u'é', u'A'})
      EXPECT_NE(face.font->FindGlyphNoFallback(c), nullptr) << face.name << " " << std::hex << int(c);
  }
}

TEST(GuiFonts, TheFirstFolderHoldingAFaceGivesIt) {
  // The process id keeps test runs that overlap from sharing a folder.
  const auto folder = std::filesystem::temp_directory_path() / ("gui-fonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Only the monospace face here, under the regular face's file name.
  std::filesystem::copy_file(system_font_folder() / "DejaVuSansMono.ttf", folder / "DejaVuSans.ttf");
  GuiContexts contexts;
  contexts.create_primary({}, Entity::null(), {folder});
  const Fonts& f = contexts.fonts();
  // The system's own regular file has this name too, so the widths below are what tell the copy
  // from it.
  EXPECT_EQ(std::string(f.body->ConfigData->Name).find("DejaVuSans.ttf"), 0u);
  // The regular face is the copied monospace one: its "i" is as wide as its "W".
  EXPECT_FLOAT_EQ(f.body->CalcTextSizeA(14, FLT_MAX, 0, "i").x, f.body->CalcTextSizeA(14, FLT_MAX, 0, "W").x);
  // The folder has no bold file, so bold still comes from the system's folder and is proportional.
  // Each face is searched for on its own.
  EXPECT_NE(f.bold->CalcTextSizeA(14, FLT_MAX, 0, "i").x, f.bold->CalcTextSizeA(14, FLT_MAX, 0, "W").x);
  contexts.destroy_primary();
  std::filesystem::remove_all(folder);
}

TEST(GuiHelpers, AtlasCellsAreUvRectanglesRowByRow) {
  // UvRect compares floats exactly, so the expected edges are written as divisions, not as rounded
  // decimals.
  EXPECT_THAT(atlas_cell(7, 87, 0), Optional(UvRect{{0, 0}, {1.0f / 7, 1.0f / 87}}));
  // Index 8 in rows of 7 is row 1, column 1, both counted from 0.
  EXPECT_THAT(atlas_cell(7, 87, 8), Optional(UvRect{{1.0f / 7, 1.0f / 87}, {2.0f / 7, 2.0f / 87}}));
  EXPECT_THAT(atlas_cell(2, 2, 3), Optional(UvRect{{0.5f, 0.5f}, {1, 1}}));
  // 7 × 87 = 609 is the first index past the end; the last cell is 608.
  EXPECT_EQ(atlas_cell(7, 87, 7 * 87), std::nullopt);
  // An empty grid gives no cell, in either direction, rather than a division by zero.
  EXPECT_EQ(atlas_cell(0, 5, 0), std::nullopt);
  EXPECT_EQ(atlas_cell(5, 0, 0), std::nullopt);
}

TEST(GuiHelpers, EngineImagesGetTheirOwnTextureIds) {
  GuiImages images;
  ImTextureID a = images.add(ImageHandle{4});
  ImTextureID b = images.add(ImageHandle{9});
  EXPECT_NE(a, b);
  // Adding the same image again returns its first id, so callers need not remember what they
  // added.
  EXPECT_EQ(images.add(ImageHandle{4}), a);
  EXPECT_THAT(images.image_of(b), Optional(ImageHandle{9}));
  EXPECT_EQ(images.image_of(reinterpret_cast<ImTextureID>(std::uintptr_t(3))), std::nullopt);
}

TEST_F(GuiFixture, ServerTextIsShownAsItStands) {
  app.add_systems(GuiPass, [](ResMut<Probe> p) {
    place_window("text");
    text("100% %s %n %d");
    // The probe's two points hold sizes here: the item as drawn and the text as measured.
    // CalcTextSize does not read format marks, so the widths agree only if text() leaves them
    // alone as well.
    p->item_min = ImGui::GetItemRectSize();
    p->item_max = ImGui::CalcTextSize("100% %s %n %d");
    ImGui::End();
  });
  frame();
  EXPECT_EQ(probe().item_min.x, probe().item_max.x);
}

TEST_F(GuiFixture, TextEditsKeepTheirByteAndCharacterCaps) {
  struct Probed {
    std::string bytes, chars;
  };
  app.insert_resource(Probed{});
  app.add_systems(GuiPass, [](ResMut<Probed> p) {
    place_window("caps");
    EditLook bytes;
    bytes.max_bytes = 5;
    text_edit("bytes", p->bytes, bytes);
    EditLook chars;
    chars.max_chars = 20;
    text_edit("chars", p->chars, chars);
    ImGui::End();
  });
  frame(2);
  // Looks a field up by id in the recording of the current context, which holds it once a frame
  // has drawn it.
  const auto field = [&](const char* id) { return recording().field(id); };
  app.world().resource<GuiContexts>().primary();
  click(field("bytes")->centre());
  app.world().resource<InputEvents>().text = "aé€";  // 1 + 2 + 3 bytes
  frame();
  // "a" and "é" make 3 bytes; the 3 of "€" would make 6, so it is left out whole instead of being
  // split.
  EXPECT_EQ(app.world().resource<Probed>().bytes, "aé") << "the euro sign would pass 5 bytes";
  app.world().resource<InputEvents>().text = "bé";
  frame();
  // From 3 bytes, "b" makes 4 and "é" would make 6, so only "b" goes in.
  EXPECT_EQ(app.world().resource<Probed>().bytes, "aéb");

  click(field("chars")->centre());
  std::string typed;
  // 21 characters of 2 bytes each against a cap of 20 characters: 20 fit, which is 40 bytes. The
  // cap counts characters, not bytes.
  for (int i = 0; i < 21; ++i) typed += "é";
  app.world().resource<InputEvents>().text = typed;
  frame();
  const std::string& chars = app.world().resource<Probed>().chars;
  EXPECT_EQ(chars.size(), 40u);
  EXPECT_EQ(count_chars(chars), 20u);
  app.world().resource<InputEvents>().text = "é";
  frame();
  EXPECT_EQ(app.world().resource<Probed>().chars.size(), 40u) << "a 21st is refused";

  // A value set from outside is cut to the caps at a character boundary.
  app.world().resource<Probed>().bytes = "€€";
  frame();
  // "€€" is 6 bytes. A cut at 5 would split the second sign, so the value goes back to 3 bytes.
  EXPECT_EQ(app.world().resource<Probed>().bytes, "€");
}

TEST_F(GuiFixture, OutsideTextsAreDrawnWholeAndNeverChangeAnId) {
  struct Probed {
    std::string text;
    std::optional<std::size_t> chosen;
    int clicks = 0;
  };
  app.insert_resource(Probed{});
  app.add_systems(GuiPass, [](ResMut<Probed> p) {
    ImGui::SetNextWindowPos({20, 20}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({300, 200}, ImGuiCond_FirstUseEver);
    // The outside text is only the title; the fixed id is what names the window.
    begin_window(p->text, "under_test");
    text(p->text);
    if (button(0, p->text, {{120, 0}})) ++p->clicks;
    const std::string_view entries[] = {"first", p->text};
    if (auto c = combo("choice", p->text, entries, 1)) p->chosen = c;
    ImGui::End();
  });
  std::string long_text(300000, 'w');
  // Every seventh character becomes a mark, by turns: index 0 gets '%', 7 gets '#', 14 gets '%'.
  // The long text thus tests length and special characters together.
  for (std::size_t i = 0; i < long_text.size(); i += 7) long_text[i] = i % 2 ? '#' : '%';
  // ImGui hides what follows "##" in a label and takes the id from "###" on, while "%s%n" would
  // matter to a format string. The empty text leaves a label nothing to make an id from.
  const std::string texts[] = {"", "%s%n", "a##b", "x###y", long_text};
  frame(2);
  for (const std::string& t : texts) {
    app.world().resource<Probed>().text = t;
    frame(2);
    app.world().resource<GuiContexts>().primary();
    const Shown* window = recording().window("under_test");
    // The messages print the length, as one of the texts is 300,000 characters long.
    ASSERT_TRUE(window) << t.size();
    EXPECT_EQ(window->text, t) << "the title whole";
    EXPECT_EQ(window->min.x, 20);
    EXPECT_EQ(window->min.y, 20);
    EXPECT_TRUE(recording().has_text(t, "under_test"));
    const auto buttons = recording().all(Shown::Kind::Button, "under_test");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->text, t);
    const auto combos = recording().all(Shown::Kind::Combo, "under_test");
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0]->text, t);
    EXPECT_THAT(combos[0]->entries, ::testing::ElementsAre("first", t));
    // The button keeps its id whatever its label: a click on it counts.
    const int before = app.world().resource<Probed>().clicks;
    // The centre is worked out before click() runs its frames. Those frames record anew, so the
    // pointers taken above are not used after this.
    click(buttons[0]->centre());
    EXPECT_EQ(app.world().resource<Probed>().clicks, before + 1) << t.size();
  }
  // One window under the fixed id, whatever its titles were.
  app.world().resource<GuiContexts>().primary();
  const Memory remembered = memory();
  // Five titles were shown; an id that followed the title would have left more than this one
  // entry.
  EXPECT_EQ(std::count_if(remembered.windows.begin(), remembered.windows.end(),
                          [](const WindowPlace& w) { return w.name == "under_test"; }),
            1);
}

}  // namespace
}  // namespace engine::gui
