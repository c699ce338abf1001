/*
 * Draws the pages shown outside the game and the updater's two pages. `draw` picks a page by the
 * account state and puts the error, a failed update and the settings link beneath it. The pages
 * edit the account directly, so typed text lasts from frame to frame, and what a button causes is
 * either a message, a change of state or a flag for other code to act on. While `busy` is set, the
 * buttons that start a request are disabled. This code sets that flag but does not clear it.
 */
#include "client/ui/screens.hpp"

#include <fmt/format.h>

#include <utility>

#include "client/session/account.hpp"
#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui.hpp"
#include "protocol/client_msg.hpp"

namespace client::screens {

namespace gui = engine::gui;
using account::Account;
using protocol::ClientMsg;

namespace {

constexpr ImU32 kErrorRed = IM_COL32(255, 120, 110, 255);
constexpr ImU32 kGrey = IM_COL32(150, 150, 150, 255);
const ImVec2 kFigure{32, 32};

// The figure sheet: 36 columns by 208 rows of cells, 12 cells a look.
constexpr std::uint32_t kSheetColumns = 36;
constexpr std::uint32_t kSheetRows = 208;

void space() { ImGui::Dummy({0, 6}); }

// Sends what an account operation returned, or keeps its error text.
void submit(Account& account, const network::Net& net, codec::Result<ClientMsg, std::string> result) {
  if (result) ui::send(net, std::move(*result));
  else account.error = std::move(result).error();
}

gui::EditLook field(std::size_t cap, bool password = false, float width = 180) {
  gui::EditLook look;
  // The cap counts bytes and not letters, so a name with accented letters in UTF-8 holds fewer of
  // them.
  look.max_bytes = cap;
  look.password = password;
  look.width = width;  // a grid's fitted column would otherwise shrink it to nothing
  return look;
}

}  // namespace

// Each look uses cell 3 of its twelve: look 5 takes 5 × 12 + 3 = 63. The sheet has 36 × 208 = 7488
// cells, so looks 0 to 623 fit, while 624 would need cell 7491. The product can pass 65535, hence
// the 32-bit arithmetic.
std::optional<gui::UvRect> figure_cell(std::uint16_t look) {
  return gui::atlas_cell(kSheetColumns, kSheetRows, std::uint32_t(look) * 12 + 3);
}

namespace {

// One figure picture, when the texture is registered and the look lies on the sheet.
bool figure(std::optional<ImTextureID> figures, std::uint16_t look) {
  const auto cell = figure_cell(look);
  // False tells the caller that nothing was drawn, so it must not put the next text on the same
  // line.
  if (!figures || !cell) return false;
  gui::image(*figures, kFigure, *cell);
  return true;
}

}  // namespace

void title_screen() {
  // The pivot of 0.5 puts the middle of the area, not its left edge, at half the screen width: at
  // 1108 pixels the title is centred on 554.
  ui::Area area("title", {ImGui::GetIO().DisplaySize.x / 2, 48}, std::nullopt, std::nullopt, 0, {0.5f, 0});
  gui::text("Brymoral", {ui::kTitle, gui::fonts().title});
}

void log_in(Account& account, const network::Net& net, bool enter) {
  if (ui::Grid grid{"log-in", 2, {8, 6}, false}) {
    const auto row = [&](std::string_view label, std::string_view id, std::string& value, gui::EditLook look) {
      grid.row();
      grid.cell();
      // Lowers the label by the frame padding, so that it lines up with the text inside the field
      // beside it.
      ImGui::AlignTextToFramePadding();
      gui::text(label);
      grid.cell();
      gui::text_edit(id, value, look);
    };
    row("Login name", "name", account.name, field(kNameCap));
    row("Password", "password", account.password, field(kPasswordCap, true));
    // The second password is asked for only while making an account, where a typing mistake would
    // otherwise go unnoticed.
    if (account.making_account) row("Password again", "password-again", account.password_again, field(kPasswordCap, true));
  }
  gui::checkbox("Remember me on this computer", account.remember);
  gui::ButtonLook look;
  look.enabled = !account.busy;
  const bool clicked = gui::button(account.making_account ? "Make account" : "Log in", look);
  // Enter does not pass through the button, so the disabled look cannot stop it. The check of
  // `busy` here keeps a second request from going out while one is under way.
  if ((clicked || enter) && !account.busy) submit(account, net, account.submit_login());
  ImGui::Separator();
  if (ui::link(account.making_account ? "I already have an account" : "Make a new account")) {
    account.making_account = !account.making_account;
    // The error belonged to the form being left. The name and password stay, so they need not be
    // typed again.
    account.error.reset();
  }
}

void characters(Account& account, const network::Net& net, std::optional<ImTextureID> figures) {
  // The loop only notes which character was chosen. The account is changed and the message sent
  // after it, so the rows of one frame are drawn from the same state.
  std::optional<std::int64_t> play, rename;
  for (std::size_t i = 0; i < account.characters.size(); ++i) {
    const protocol::CharacterSummary& c = account.characters[i];
    // "Play" repeats on each row, so the row number has to be part of the button's id.
    gui::SlotId slot{int(i)};
    if (figure(figures, c.look)) ImGui::SameLine();
    gui::text(c.name);
    ImGui::SameLine();
    ui::weak(fmt::format("{}, level {}", c.class_name, c.level));
    ImGui::SameLine();
    gui::ButtonLook look;
    // A flagged name replaces "Play" with a field for a new one, so such a character cannot be
    // entered from here before it is renamed.
    if (c.name_flagged) {
      gui::EditLook edit = field(kNameCap);
      edit.hint = "New name";
      edit.width = 120;
      gui::text_edit("rename", account.rename, edit);
      ImGui::SameLine();
      // A name of blanks alone is empty once trimmed, so the button stays off.
      look.enabled = !account.busy && !account::trimmed(account.rename).empty();
      if (gui::button("Choose name", look)) rename = c.id;
      gui::text("This name was found inappropriate. Choose a new one to play.", {ui::kTitle});
    } else {
      look.enabled = !account.busy;
      if (gui::button("Play", look)) play = c.id;
    }
  }
  if (play) {
    account.busy = true;
    account.error.reset();
    // Player is the fallback, and the loop replaces it with the chosen character's own role. This
    // is done before the message goes out, so the account no longer holds the role of a character
    // played earlier.
    account.role = protocol::Role::Player;
    for (const auto& c : account.characters)
      if (c.id == *play) {
        account.role = c.role;
        break;
      }
    ui::send(net, ClientMsg::PlayCharacter{*play});
  }
  if (rename) {
    account.busy = true;
    account.error.reset();
    // The name is trimmed again here, so what is sent is the text that was checked.
    ui::send(net, ClientMsg::ChooseName{*rename, account::trimmed(account.rename)});
  }
  space();
  gui::ButtonLook look;
  look.enabled = !account.busy;
  if (gui::button("New character", look)) {
    account.state = account::AccountState::NewCharacter;
    account.error.reset();
  }
  ImGui::SameLine();
  // Not tied to `busy`, so one can still leave while a request is waiting. `log_out` returns a
  // message, which has to be sent.
  if (gui::button("Log out")) ui::send(net, account.log_out());
}

void new_character(Account& account, const network::Net& net, std::optional<ImTextureID> figures) {
  ImGui::AlignTextToFramePadding();
  gui::text("Name");
  ImGui::SameLine();
  gui::text_edit("new-name", account.new_name, field(kNameCap));

  gui::text("Class");
  {
    ui::WrapRow row;
    for (std::size_t i = 0; i < account.classes.size(); ++i) {
      const std::string& name = account.classes[i].name;
      // The row must know the button's width before it is drawn, to decide whether to start a new
      // line. It is the text plus the padding on both sides: 40 wide with a padding of 4 makes 48.
      row.next(ImGui::CalcTextSize(name.data(), name.data() + name.size()).x + ImGui::GetStyle().FramePadding.x * 2);
      gui::ButtonLook look;
      look.selected = i == account.class_index;
      if (gui::button(int(i), name, look)) account.choose_class(i);
    }
  }
  // Guards the lookup below. With no classes the index 0 is not less than 0, and a note takes the
  // place of the description and the looks.
  if (account.class_index < account.classes.size()) {
    const protocol::ClassInfo& c = account.classes[account.class_index];
    ui::weak(c.description);
    const auto& s = c.start_stats;
    ui::weak(fmt::format("Starts with Str {} · End {} · Int {} · Agi {} · Wil {}", s.strength, s.endurance,
                         s.intelligence, s.agility, s.willpower));
    ui::weak(c.casts_spells ? "Casts spells." : "Casts no spells, so has no MP.");
    gui::text("Look");
    ui::WrapRow row;
    const float side = kFigure.x + ImGui::GetStyle().FramePadding.x * 2;
    // The choice is held until the row is finished, so the highlight does not move halfway through
    // a frame.
    std::optional<std::uint16_t> chosen;
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      const std::uint16_t look = c.looks[i];
      const bool selected = look == account.look;
      const auto cell = figure_cell(look);
      // Without the texture, or for a look beyond the sheet, a button with the look's number
      // stands in, so the look can still be chosen.
      if (figures && cell) {
        row.next(side);
        if (selected) ImGui::PushStyleColor(ImGuiCol_Button, gui::look().selection_fill);
        if (gui::image_button(int(i), *figures, kFigure, *cell)) chosen = look;
        // Push and pop hang on the same constant. Were they to differ, ImGui's colour stack would
        // no longer balance.
        if (selected) ImGui::PopStyleColor();
      } else {
        const std::string number = std::to_string(look);
        row.next(ImGui::CalcTextSize(number.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
        gui::ButtonLook b;
        b.selected = selected;
        // Adding 1000 keeps these ids away from those of the class buttons, which count from 0 in
        // the same window.
        if (gui::button(1000 + int(i), number, b)) chosen = look;
      }
    }
    if (chosen) account.look = *chosen;
  } else {
    gui::text(account::kNoClasses);
  }

  space();
  gui::ButtonLook make;
  make.enabled = !account.busy && !account::trimmed(account.new_name).empty();
  if (gui::button("Make character", make)) submit(account, net, account.submit_new_character());
  // Going back makes sense only when there is a character to go back to. Without one, the ways on
  // are making a character or logging out.
  if (!account.characters.empty()) {
    ImGui::SameLine();
    if (gui::button("Back")) {
      account.state = account::AccountState::ChooseCharacter;
      account.error.reset();
    }
  }
  ImGui::SameLine();
  if (gui::button("Log out")) ui::send(net, account.log_out());
}

void draw(session::Session& session, const network::Net& net, std::optional<ImTextureID> figures,
          const updater::Status& status, bool enter) {
  Account& account = session.account;
  using account::AccountState;
  switch (account.state) {
    case AccountState::LogIn: log_in(account, net, enter); break;
    case AccountState::SavedLogIn: gui::text(fmt::format("Logging in as {}…", account.name)); break;
    case AccountState::ChooseCharacter: characters(account, net, figures); break;
    case AccountState::NewCharacter: new_character(account, net, figures); break;
    // No page of its own, but the error, the update note and the settings link below are still
    // drawn.
    case AccountState::Playing: break;
    case AccountState::Disconnected:
      // Sets a flag only; the connection is not touched while drawing.
      if (gui::button("Connect again")) account.reconnect_requested = true;
      break;
  }
  // The message stays beneath the page until something resets it, such as switching between the
  // log-in forms.
  if (account.error) {
    space();
    gui::text(*account.error, {kErrorRed, nullptr, true});
  }
  // Independent of the account state, so a failed update is reported on whichever page is up, in
  // grey as it does not stop the log-in.
  if (const auto* failed = status.get<updater::Status::Failed>()) {
    space();
    gui::text(fmt::format("Couldn't update: {}", failed->reason), {kGrey, nullptr, true});
  }
  ImGui::Separator();
  // The link flips the flag, so a second press closes the settings again.
  if (ui::link("Settings…")) session.settings_open = !session.settings_open;
}

void updating(updater::Updater& updater) {
  using updater::Status;
  // Statuses other than these two draw nothing.
  if (const auto* d = updater.status.get<Status::Downloading>()) {
    gui::text(fmt::format("Updating Brymoral to {}…", d->version));
    // A total of 0 is taken as 1, so the division gives 0 / 1 = 0 for an empty bar instead of a
    // value that is not a number.
    const float fraction = float(d->got) / float(std::max<std::uint64_t>(d->total, 1));
    // Megabytes are decimal here: 2,500,000 of 10,000,000 bytes reads "2.5 of 10.0 MB" with the
    // bar at 0.25.
    gui::progress(fraction, fmt::format("{:.1f} of {:.1f} MB", double(d->got) / 1e6, double(d->total) / 1e6),
                  ui::kTitle);
    ImGui::Separator();
    if (gui::button("Skip for now")) updater.dismissed = true;
  } else if (const auto* r = updater.status.get<Status::Ready>()) {
    gui::text(fmt::format("Brymoral {} is ready to install.", r->version));
    // `target` holds either a place to install to or the reason why there is none. In the second
    // case the reason is shown and the restart disabled, while "Later" still works.
    if (!updater.target) gui::text(updater.target.error(), {kErrorRed, nullptr, true});
    ImGui::Separator();
    gui::ButtonLook restart;
    restart.enabled = bool(updater.target);
    // Both buttons only leave a mark in the updater, so nothing is installed or restarted in the
    // middle of a frame.
    if (gui::button("Restart now", restart)) updater.restart = true;
    ImGui::SameLine();
    if (gui::button("Later")) updater.dismissed = true;
  }
}

}  // namespace client::screens
