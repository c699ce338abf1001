/*
 * Draws the monster editor and turns its form into save requests. Each GUI pass,
 * monster_editor_window first applies the pending server answer and the current catalogue to the
 * window state, then draws the list beside the form. Clicking a row or "New monster" opens a form,
 * whose fields change only its edited record. Nothing reaches the catalogue from here: a save
 * leaves as a SaveContent message carrying the id and the revision the edit started from.
 */
#include "editor_plugin/monster_editor.hpp"

#include <fmt/format.h>

#include "editor_plugin/shop_editor.hpp"
#include "protocol/frame.hpp"

namespace editor_plugin::monster_editor {

using game_core::npc::Behaviour;
using game_core::npc::Drop;
using game_core::npc::Npc;

namespace {

constexpr const char* kWindow = "monster_editor";
constexpr ImU32 kProblemColour = IM_COL32(230, 120, 90, 255);

// Finds an id by linear search and falls back to its short form, so a reference to an entry that
// is not in the list still shows as something readable. std::get lets one template serve both the
// item tuples and the shop pairs.
template <class Id, class List>
std::string name_in(const List& list, const Id& id) {
  for (const auto& entry : list)
    if (std::get<0>(entry) == id) return std::get<1>(entry);
  return game_core::ids::short_form(id);
}

}  // namespace

// These values lie inside the ranges of the form's number fields, for example full HP 10 against a
// minimum of 1 and 1000 ms against 100 to 60000. Fields not set here keep the defaults of Npc.
Npc new_monster() {
  Npc npc;
  npc.name = "New monster";
  npc.level = 1;
  npc.stats = {1, 1, 1, 1, 1};
  npc.full_hp = 10;
  npc.experience = 1;
  npc.behaviour = Behaviour::FightsBack;
  npc.attack_every_ms = 1000;
  npc.comes_back_after_s = 30;
  return npc;
}

std::optional<engine::gui::UvRect> picture_cell(std::uint16_t picture, bool large) {
  // Each picture takes 12 consecutive cells, and the standing cell facing down is the one at
  // offset 3. Picture 2 gives k = 2 * 12 + 3 = 27. The widening to 32 bits comes before the
  // multiplication, so no 16-bit picture number can overflow.
  const std::uint32_t k = std::uint32_t(picture) * 12 + 3;
  return large ? engine::gui::atlas_cell(12, 22, k) : engine::gui::atlas_cell(36, 208, k);
}

// The checkbox stands for whether the optional holds a value. Comparing its state before and after
// the click separates three cases: still ticked edits the number, newly ticked starts at 10 tiles,
// and unticked clears the value. After a fresh tick the number field appears from the next pass
// on.
void leash_field(std::optional<std::uint16_t>& gives_up_beyond) {
  const bool was = gives_up_beyond.has_value();
  bool ticked = was;
  content::check("beyond", "beyond", ticked);
  if (was && ticked) {
    ImGui::SameLine();
    content::number("leash", *gives_up_beyond, 1, 65535, " tiles", 110);
  } else if (!was && ticked) {
    gives_up_beyond = std::uint16_t{10};
  } else {
    gives_up_beyond.reset();
    ImGui::SameLine();
    content::weak("never");
  }
}

void shop_choice(std::optional<game_core::ids::ShopId>& keeps_shop,
                 const std::vector<std::pair<game_core::ids::ShopId, std::string>>& shops) {
  const std::string shown = keeps_shop ? name_in(shops, *keeps_shop) : std::string("None");
  // "None" takes position 0, so every shop sits one place later in the menu than in shops:
  // choosing position 1 gives shops[0].
  std::vector<std::string> names{"None"};
  for (const auto& [id, name] : shops) names.push_back(name);
  if (auto chosen = content::choice("keeps shop", shown, names)) {
    if (*chosen == 0)
      keeps_shop.reset();
    else
      keeps_shop = shops[*chosen - 1].first;
  }
}

void drop_rows(std::vector<Drop>& drops, const MonsterCatalogue& catalogue) {
  // names and offered are filled together and must stay parallel, since the chosen menu position
  // indexes offered. Retired items are left out of both, yet an existing drop of one still shows
  // its name, because name_in searches the whole catalogue.
  std::vector<std::string> names;
  std::vector<game_core::ids::ItemId> offered;
  for (const auto& [id, name, retired] : catalogue.items) {
    if (retired) continue;
    names.push_back(name);
    offered.push_back(id);
  }
  // The removal waits until the loop is over, so that no row is skipped and the reference to the
  // current drop stays valid while its widgets are drawn.
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < drops.size(); ++i) {
    // Scopes the widget ids by row number; the rows repeat the same labels and would otherwise
    // share their state.
    engine::gui::SlotId slot{static_cast<int>(i)};
    Drop& drop = drops[i];
    if (auto chosen = content::choice("drop item", name_in(catalogue.items, drop.item), names, 130))
      drop.item = offered[*chosen];
    ImGui::SameLine();
    engine::gui::text("×");
    ImGui::SameLine();
    content::number("count", drop.count, 1, std::numeric_limits<std::uint32_t>::max(), {}, 70);
    ImGui::SameLine();
    engine::gui::text("1 in");
    ImGui::SameLine();
    content::number("one in", drop.one_in, 1, std::numeric_limits<std::uint32_t>::max(), {}, 70);
    ImGui::SameLine();
    if (engine::gui::button("Remove", content::small())) removed = i;
  }
  if (removed) drops.erase(drops.begin() + static_cast<std::ptrdiff_t>(*removed));
  // A new drop is one piece of the first item on offer, at 1 in 10. With nothing on offer the
  // button is not drawn, which keeps front() off an empty vector.
  if (!offered.empty() && engine::gui::button("Add a drop", content::small())) drops.push_back({offered.front(), 1, 10});
}

void monster_fields(Npc& npc, const MonsterCatalogue& catalogue, const MonsterIcons* icons) {
  // Without the grid the whole form is skipped, the stats and drops below it included.
  if (!content::begin_grid("monster")) return;
  content::grid_label("Name");
  engine::gui::text_edit("name", npc.name, content::edit_look(-1, 2 * protocol::kFrameLimit));
  content::grid_label("Picture");
  // The upper bounds follow from the sheets at 12 cells a picture: 12 * 22 / 12 = 22 large
  // pictures and 36 * 208 / 12 = 624 figures, counted from 0. A change to either grid in
  // picture_cell must be matched here.
  content::number("picture", npc.picture, 0, npc.large ? 21 : 623, {}, 80);
  ImGui::SameLine();
  content::check("large", "Large", npc.large);
  if (icons) {
    // Ticking "Large" takes effect after the number field above has run with the old range, so
    // picture 500 may be beyond the large sheet at this point. The empty cell then leaves out the
    // preview.
    if (auto cell = picture_cell(npc.picture, npc.large)) {
      ImGui::SameLine();
      const float size = npc.large ? 64.0f : 32.0f;
      engine::gui::image(npc.large ? icons->large : icons->figures, {size, size}, *cell);
      content::note_image("picture preview");
    }
  }
  content::grid_label("Behaviour");
  std::vector<std::string> labels;
  for (Behaviour b : game_core::npc::kBehaviourMenuOrder) labels.emplace_back(game_core::npc::label(b));
  if (auto chosen = content::choice("behaviour", game_core::npc::label(npc.behaviour), labels))
    npc.behaviour = game_core::npc::kBehaviourMenuOrder[*chosen];
  // The rows that depend on the behaviour are only hidden for other behaviours. Their values stay
  // in the record, so switching away and back loses nothing.
  if (npc.behaviour == Behaviour::AttacksOnSight || npc.behaviour == Behaviour::Guard) {
    content::grid_label("Notices within");
    content::number("notices within", npc.notices_within, 0, 65535, " tiles");
  }
  if (npc.behaviour == Behaviour::Shopkeeper) {
    content::grid_label("Keeps shop");
    shop_choice(npc.keeps_shop, catalogue.shops);
  }
  content::grid_label("Level");
  content::number("level", npc.level);
  content::grid_label("Full HP");
  content::number("full hp", npc.full_hp, 1);
  content::grid_label("Experience");
  content::number("experience", npc.experience);
  content::grid_label("Attacks every");
  content::number("attacks every", npc.attack_every_ms, 100, 60000, " ms");
  content::grid_label("Comes back after");
  content::number("comes back after", npc.comes_back_after_s, 0, std::numeric_limits<std::uint32_t>::max(), " s");
  content::grid_label("Gives up a chase");
  leash_field(npc.gives_up_beyond);
  content::grid_label("Says");
  engine::gui::text_edit("says", npc.says, content::edit_look(260, 2 * protocol::kFrameLimit, "Nothing"));
  if (auto problem = game_core::npc::say_problem(npc.says)) {
    engine::gui::text(*problem, {kProblemColour});
  } else {
    content::weak(npc.behaviour == Behaviour::Friendly ? "Shown in a window when talked to."
                                                        : "Shown in a bubble when it turns on a player.");
  }
  content::end_grid();
  ImGui::Dummy({0, 4});
  content::strong("Stats");
  item_editor::stat_fields(npc.stats);
  ImGui::Dummy({0, 4});
  content::strong("Drops");
  drop_rows(npc.drops, catalogue);
}

void monster_list(MonsterEditorWindow& window, const MonsterCatalogue& catalogue) {
  content::list_head(window.filter, window.show_retired);
  if (catalogue.may_edit && engine::gui::button("New monster")) window.open_form(new_monster(), std::nullopt, 0);
  std::vector<content::Row> rows;
  // Pointers to the map's keys, valid during this call because the catalogue is not changed. Each
  // row carries its position in this vector, taken before the push, so a click still finds its
  // monster after the list is filtered.
  std::vector<const game_core::ids::NpcId*> ids;
  rows.reserve(catalogue.npcs.size());
  for (const auto& [id, entry] : catalogue.npcs) {
    const Npc& npc = entry.first;
    rows.push_back({npc.name, npc.retired, window.form && window.form->id == id,
                    fmt::format("{}, level {}", game_core::npc::label(npc.behaviour), npc.level), ids.size()});
    ids.push_back(&id);
  }
  if (auto clicked = content::list_rows(content::listed(std::move(rows), window.filter, window.show_retired))) {
    const auto& id = *ids[*clicked];
    const auto& [npc, revision] = catalogue.npcs.at(id);
    window.open_form(npc, id, revision);
  }
}

void form_panel(MonsterEditorWindow& window, const MonsterCatalogue& catalogue, const MonsterIcons* icons, bool busy,
                engine::MessageWriter<item_editor::SaveContent>& saves) {
  using item_editor::SaveContent;
  if (!window.form) {
    engine::gui::text("Choose a monster, or make a new one.");
    return;
  }
  Form& form = *window.form;
  content::weak(form.id ? fmt::format("{} · revision {}", game_core::ids::short_form(*form.id), form.base_revision)
                        : std::string("new, not saved yet"));
  // The notice goes by the stored record, while the fields below work on the edited one.
  if (form.stored.retired) engine::gui::text("Retired: doesn't spawn.", {content::kRetiredColour});
  content::begin_fields();
  monster_fields(form.edited, catalogue, icons);
  content::end_fields();
  content::form_buttons<Npc, game_core::ids::NpcId>(
      window, content::ContentKind::Npc, catalogue.may_edit, busy,
      "A retired monster leaves at once and stays away. Save or revert first.", false,
      [](const Form& f) { return SaveContent{SaveContent::Npc{f.id, f.base_revision, f.edited}}; },
      [&](SaveContent save) { saves.write(std::move(save)); });
}

engine::Outcome monster_editor_window(engine::OptRes<engine::gui::GuiContexts> contexts,
                                      engine::OptRes<MonsterCatalogue> catalogue, engine::OptRes<MonsterIcons> icons,
                                      engine::Res<tools::Editor> editor, engine::ResMut<MonsterEditorWindow> window,
                                      engine::ResMut<item_editor::ContentReply> reply,
                                      engine::MessageWriter<item_editor::SaveContent> saves,
                                      engine::OptRes<item_editor::ItemEditorWindow> item_window,
                                      engine::OptRes<shop_editor::ShopEditorWindow> shop_window) {
  using item_editor::ContentReply;
  if (!catalogue) return engine::ok();  // its state, a wait included, stays as it is
  // Answers are taken before the check for an open window, so a save that was waiting is still
  // settled after the window is closed.
  if (!std::holds_alternative<ContentReply::Nothing>(reply->value))
    content::take_answer(window.get(), content::ContentKind::Npc, reply.get());
  content::follow(window.get(), catalogue->npcs);
  if (!contexts || !contexts->primary()) return engine::fail("no primary GUI context");
  if (!editor->open || !window->open) return engine::ok();
  // The three catalogue editors share one reply, so a save waiting in any of them makes this form
  // busy too.
  const bool busy = window->waiting || content::waits(item_window.get()) ||
                    content::waits(shop_window.get());
  ImGui::SetNextWindowSize({580, 560}, ImGuiCond_FirstUseEver);
  bool open = window->open;
  if (engine::gui::begin_window("Monster Editor", kWindow, &open)) {
    content::columns(
        kWindow, 180, [&] { monster_list(window.get(), *catalogue); },
        [&] { form_panel(window.get(), *catalogue, icons.get(), busy, saves); });
  }
  // ImGui wants End for every Begin, even when the window is collapsed and its contents are
  // skipped.
  ImGui::End();
  if (!open) window->open = false;
  return engine::ok();
}

}  // namespace editor_plugin::monster_editor
