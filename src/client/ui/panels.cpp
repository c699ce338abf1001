// The GUI pass of the game: the panel toggles and the panels in their fixed order.

#include <algorithm>
#include <cfloat>
#include <utility>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/dragging.hpp"
#include "client/ui/hud.hpp"
#include "client/ui/look_picker.hpp"
#include "client/ui/quests.hpp"
#include "client/ui/items.hpp"
#include "client/ui/rankings.hpp"
#include "client/ui/screens.hpp"
#include "client/ui/settings_screen.hpp"
#include "client/ui/sign.hpp"
#include "client/ui/staff.hpp"
#include "client/ui/ui.hpp"
#include "client/world/characters.hpp"
#include "client/world/sheets.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/window_plugin.hpp"
#include "protocol/client_msg.hpp"

namespace client::ui {

namespace gui = engine::gui;
using protocol::ClientMsg;

namespace {

constexpr const char* kNoContext = "no primary GUI context";

bool enter_pressed(const engine::Keyboard& keyboard) {
  return keyboard.just_pressed(engine::Key::Enter) || keyboard.just_pressed(engine::Key::KpEnter);
}

// Keyboard input belongs to the GUI while a text edit has focus or a widget is held (ImGui's
// keyboard navigation stays off, so nothing else takes it).
bool gui_wants_keyboard() { return ImGui::GetIO().WantCaptureKeyboard || gui::text_edit_active(); }

// Closes the windows named here but leaves the character, equipment, inventory and spell book
// panels as they are.
void escape(session::Session& session, const network::Net& net) {
  // Taken before the resets below, which clear these very fields. It decides whether this press
  // may also drop the target: with the guild window open, the first Escape closes it and a second
  // one asks to drop the target.
  const bool anything_open = session.shop || session.bank_open || session.trade || session.staff.open ||
                             session.guild_open || session.quest_giver || session.sign;
  session.staff.open = false;
  session.quest_giver.reset();
  session.sign.reset();
  session.guild_open = false;
  close_shop(session, net);
  if (session.bank_open) {
    session.bank_open = false;
    send(net, ClientMsg::CloseBank{});
  }
  // Empties the trade and tests its old value in one step, so a second press sends no further
  // cancel.
  if (std::exchange(session.trade, std::nullopt)) send(net, ClientMsg::CancelTrade{});
  // The target itself changes only when the server answers.
  if (session.casting) {
    // A cast is cancelled even if the same press closed windows, and it takes precedence over the
    // target, which is then left alone. `casting` is not cleared here either.
    send(net, ClientMsg::CancelCast{});
  } else if (!anything_open && session.target) {
    send(net, ClientMsg::SetTarget{std::nullopt});
  }
}

// "Loading map…" in the middle of the map view.
void loading() {
  Area area("loading", {256, 192}, std::nullopt, std::nullopt, 0, {0.5f, 0.5f});
  heading("Loading map…");
}

// The panels are rebuilt from the session on every pass. Many take it by reference, so a change
// made by one is seen by those after it in the same pass.
void game_screen(session::Session& session, const network::Net& net, const editor_plugin::view::ShownMap& shown,
                 keys::KeyBindings& bindings, layout::Layout& layout, ImVec2 screen, bool enter,
                 std::optional<game_core::map::TilePos> tile, ImTextureID figures, ImTextureID items) {
  // Read before anything is drawn, because chat::panel is given the focus as it stood at the start
  // of the pass, together with Enter.
  const bool chat_had_focus = chat::input_has_focus();
  // The session can know its current map before there is a map to show; until then this message
  // takes the place of the overlay below.
  if (session.current_map && !shown.map) loading();
  if (shown.map) hud::map_overlay(session, *shown.map, tile);
  effect_labels(session);
  if (screen.x > 800)
    gui::rect_filled(ImGui::GetBackgroundDrawList(), {800, 0}, {screen.x, 384}, IM_COL32(0, 0, 0, 255), "background");
  hud::panel(session, net);
  chat::panel(session, net, screen.x, screen.y, chat_had_focus, enter);
  hotbar_panel(session, net, bindings, items);
  if (session.character_open) hud::character_window(session);
  if (session.equipment_open) hud::equipment_window(session, net, items);
  rankings::window(session.rankings, net);
  if (session.inventory_open) inventory_panel(session, net, items);
  if (session.spell_book_open) spell_book(session, net, items);
  // Where I stand, once both the current map and my figure are known.
  std::optional<sign::Position> here;
  // If either part is missing, the sign and staff windows below are handed an empty position.
  if (session.current_map && tile) here = sign::Position{session.current_map->first, *tile};
  std::optional<staff::Position> staff_here;
  if (here) staff_here = staff::Position{game_core::ids::short_form(here->first), here->second.x, here->second.y};
  staff::window(session.staff, net, session.account.role, staff_here);
  settings_screen::window(session, bindings, layout.reset);
  if (session.shop) shop_panel(session, net, items);
  if (session.bank_open) bank_panel(session, net, items);
  quests::giver_window(session.quest_giver, net);
  sign::window(session, here);
  quests::tracker(session.quests, net);
  if (session.trade_request) trade_request_panel(session, net);
  party_invite_panel(session, net);
  party_panel(session, net);
  guild_invite_panel(session, net);
  name_guild_panel(session, net);
  // Called without a check, since it returns at once when there is no offer.
  look_picker::window(session.look_offer, figures, net);
  guild_panel(session, net);
  if (session.trade) trade_panel(session, net, items);
  // Last: the drop zone behind every window, "How many?" in front of them, the dragged icon.
  if (auto carried = dragging::map_drop_zone())
    dragging::apply(dragging::released(session, carried, {dragging::DropTarget::Map{}}), session, net);
  dragging::amount_window(session, net);
  dragging::draw_carried(items);
}

// The title of the account window, which follows the account's state.
std::string_view account_title(const account::Account& account) {
  using account::AccountState;
  // Playing has no account window and leaves the switch for the empty title at the end; panels()
  // does not draw the title screens in that state.
  switch (account.state) {
    case AccountState::LogIn: return account.making_account ? "Make an account" : "Log in";
    case AccountState::SavedLogIn: return "Log in";
    case AccountState::ChooseCharacter: return "Your characters";
    case AccountState::NewCharacter: return "New character";
    case AccountState::Playing: break;
    case AccountState::Disconnected: return "Disconnected";
  }
  return {};
}

void title_screens(session::Session& session, const network::Net& net, keys::KeyBindings& bindings,
                   layout::Layout& layout, updater::Updater& updater, std::optional<ImTextureID> figures,
                   bool enter) {
  // A dismissed update no longer counts, so the account window comes back even while the status is
  // still Downloading or Ready.
  const bool updating = !updater.dismissed && (updater.status.get<updater::Status::Downloading>() ||
                                               updater.status.get<updater::Status::Ready>());
  constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize;
  screens::title_screen();
  // At least 320 wide, wider for wider content up to the screen's width.
  ImGui::SetNextWindowSizeConstraints({320, 0}, {std::max(320.0f, ImGui::GetIO().DisplaySize.x), FLT_MAX});
  // The size limits above hold for the next window only, and just one of these two is opened.
  // Their upper width never drops below the lower one: a display 300 wide still gives 320.
  if (updating) {
    if (Window w{"Updating", "updating", nullptr, centre(true), kFixed}) screens::updating(updater);
  } else if (Window w{account_title(session.account), "account", nullptr, centre(true), kFixed}) {
    screens::draw(session, net, figures, updater.status, enter);
  }
  settings_screen::window(session, bindings, layout.reset);
}

}  // namespace

// Turns key presses into panel flags and messages to the server; game_screen() draws from the same
// flags. Keys are ignored while the GUI wants the keyboard, while a key binding is waiting for its
// new key, and outside the Playing state.
engine::Outcome toggle_panels(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Res<network::Net> net,
                              engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                              engine::Res<editor_plugin::tools::Editor> editor,
                              engine::ResMut<session::Session> session_res) {
  // This check comes first because gui_wants_keyboard() asks ImGui for its IO state, which needs a
  // current context.
  if (!contexts || !contexts->primary()) return engine::fail(kNoContext);
  // ImGui's buttons keep no keyboard focus once released, so a clicked button never holds
  // the keyboard from the game.
  if (gui_wants_keyboard() || bindings->waiting_for ||
      std::as_const(session_res)->account.state != account::AccountState::Playing)
    return engine::ok();
  session::Session& session = *session_res;
  // The key is looked up in the bindings at each use, so a changed binding needs no other update
  // here.
  const auto pressed = [&](keys::Action action) { return bindings->key(action).pressed_in(*keyboard); };

  // While an amount prompt is open, Escape is not handled here, so the windows behind the prompt
  // stay open.
  if (keyboard->just_pressed(engine::Key::Escape) && !session.amount_prompt) escape(session, *net);
  // An open editor takes the twelve hotbar keys, slots 0 to 11, out of play; the panel toggles
  // below keep working.
  if (!editor->open)
    for (std::uint8_t slot = 0; slot < 12; ++slot)
      if (pressed(keys::Action::Hotbar(slot))) send(*net, ClientMsg::UseHotbar{slot});
  if (pressed(keys::Action::Character)) session.character_open = !session.character_open;
  if (pressed(keys::Action::Inventory)) session.inventory_open = !session.inventory_open;
  if (pressed(keys::Action::Spells)) session.spell_book_open = !session.spell_book_open;
  if (pressed(keys::Action::Guild)) session.guild_open = !session.guild_open;
  // The role must rank above Moderator; Moderator itself is not enough.
  if (pressed(keys::Action::Staff) && session.account.role > protocol::Role::Moderator) {
    session.staff.open = !session.staff.open;
    // The lists are requested on opening only; the press that closes the window sends nothing.
    if (session.staff.open) send(*net, ClientMsg::RequestStaffLists{});
  }
  return engine::ok();
}

// Draws the GUI for one frame: the game screen while playing, otherwise the title screens. The
// texture setup comes before the context check, so it is done even in a frame that then fails.
engine::Outcome panels(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Res<network::Net> net,
                       engine::ResMut<session::Session> session_res,
                       engine::Res<editor_plugin::view::ShownMap> shown, engine::Res<sheets::Sheets> sheets,
                       engine::ResMut<keys::KeyBindings> bindings, engine::ResMut<layout::Layout> layout,
                       engine::ResMut<updater::Updater> updater, engine::ResMut<engine::gui::GuiImages> images,
                       engine::OptRes<engine::PrimaryWindow> window, engine::Res<engine::Keyboard> keyboard,
                       engine::Local<Textures> textures, MeFigures me, engine::Commands& commands) {
  // The sheets' GUI textures, made once; the editors' icon resources exist from the next frame.
  if (!textures->figures_and_items) {
    const ImTextureID figures = images->add(sheets->sprites.image);
    const ImTextureID items = images->add(sheets->items.image);
    const ImTextureID large = images->add(sheets->monsters_large.image);
    commands.insert_resource(editor_plugin::item_editor::ItemIcons{items, 7, 87});
    commands.insert_resource(editor_plugin::monster_editor::MonsterIcons{figures, large});
    // Filling this marks the setup as done; left empty, it would have the images added again on
    // the next run.
    textures->figures_and_items = {figures, items};
  }
  if (!contexts || !contexts->primary()) return engine::fail(kNoContext);

  session::Session& session = *session_res;
  // Without a primary window, the size falls back to the one ImGui was given.
  const ImVec2 screen = window ? ImVec2(window->logical_size.x, window->logical_size.y) : ImGui::GetIO().DisplaySize;
  if (session.account.state == account::AccountState::Playing) {
    std::optional<game_core::map::TilePos> tile;
    for (const characters::Character& c : me) {
      // Only the first figure counts. With none, `tile` stays empty, and so does `here` in
      // game_screen().
      tile = game_core::map::TilePos{c.x, c.y};
      break;
    }
    // The texture pair was filled above, in this call or an earlier one, so it is dereferenced
    // without a check.
    game_screen(session, *net, *shown, *bindings, *layout, screen, enter_pressed(*keyboard), tile,
                textures->figures_and_items->first, textures->figures_and_items->second);
  } else {
    std::optional<ImTextureID> figures;
    if (textures->figures_and_items) figures = textures->figures_and_items->first;
    title_screens(session, *net, *bindings, *layout, *updater, figures, enter_pressed(*keyboard));
  }
  return engine::ok();
}

}  // namespace client::ui
