// The guild and party windows.

#include <fmt/format.h>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui_widgets.hpp"
#include "game_core/guild.hpp"
#include "protocol/client_msg.hpp"

namespace client::ui {

namespace gui = engine::gui;
using game_core::guild::GuildRank;
using protocol::ClientMsg;

namespace {

// These windows take their size from their content and can't be folded up.
constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse;

// The rank's number is moved by one and the cast checks nothing, so callers must first make sure
// that the rank has a neighbour on that side.
GuildRank up(GuildRank r) { return GuildRank(std::uint8_t(r) + 1); }
GuildRank down(GuildRank r) { return GuildRank(std::uint8_t(r) - 1); }

// One chat command; one too long for a frame (a long server-sent name) is not sent.
void chat(const network::Net& net, std::string text) { send(net, ClientMsg::Chat{std::move(text)}); }

// Draws the buttons that a player of rank mine may use on member m. A click only sends a chat
// command; the guild shown here isn't changed, so the row stays the same until session.guild does.
void member_buttons(const protocol::GuildMemberView& m, GuildRank mine, const network::Net& net) {
  using game_core::guild::may_change_rank;
  // The name is quoted because it may contain a space: /gremove "Ann Lee".
  const std::string quoted = fmt::format("\"{}\"", m.name);
  gui::ButtonLook look;
  look.small = true;
  bool first = true;
  // Puts a button on the same line as the one before it, except for the row's first, whichever
  // that is. It is called last in each condition below, so a button that isn't allowed is neither
  // drawn nor counted as the first.
  const auto button = [&](std::string_view label) {
    if (!first) ImGui::SameLine();
    first = false;
    return gui::button(label, look);
  };
  // These two guards come before up() and down(), so a rank is never moved past either end. They
  // also keep a general from being promoted here; the leader's place is handed over with "Make
  // leader".
  const bool promotable = m.rank == GuildRank::Member || m.rank == GuildRank::Officer;
  const bool demotable = m.rank == GuildRank::Officer || m.rank == GuildRank::General;
  if (promotable && may_change_rank(mine, m.rank, up(m.rank)) && button("Promote"))
    chat(net, "/gpromote " + quoted);
  if (demotable && may_change_rank(mine, m.rank, down(m.rank)) && button("Demote")) chat(net, "/gdemote " + quoted);
  if (mine == GuildRank::Leader && m.rank != GuildRank::Leader && button("Make leader"))
    chat(net, "/gleader " + quoted);
  // The comparison is strict: an officer can remove a member but not another officer, and nobody
  // gets the button in their own row.
  if (m.rank < mine && button("Remove")) chat(net, "/gremove " + quoted);
}

void guild_body(session::Session& session, const network::Net& net) {
  if (!session.guild) {
    gui::text("You're not in a guild.");
    weak("Use a guild charter to found one, or ask a guild's officer to invite you.");
    return;
  }
  const protocol::GuildView& g = *session.guild;
  heading(fmt::format("{} <{}>", g.name, g.tag));
  gui::text(fmt::format("{} of {} members · you are its {}", g.members.size(), g.max_members,
                        game_core::guild::word(g.my_rank)));
  ImGui::Separator();
  if (Grid grid{"guild-members", 3, {12, 2}}) {
    int row = 0;
    for (const protocol::GuildMemberView& m : g.members) {
      // The rows repeat the same labels, such as "Remove". ImGui tells widgets apart by their ids,
      // so each row needs an id of its own, held until the end of this pass.
      gui::SlotId id(row++);
      grid.row();
      grid.cell();
      if (m.online) gui::text(m.name);
      else weak(m.name);
      grid.cell();
      gui::text(game_core::guild::word(m.rank));
      grid.cell();
      member_buttons(m, g.my_rank, net);
    }
  }
  ImGui::Separator();
  if (g.my_rank > GuildRank::Member) weak("Invite a player with /ginvite name.");
  weak("Talk to your guild with /g text.");
  if (g.my_rank == GuildRank::Leader) weak(fmt::format("To disband it, type /gdisband {}", g.name));
  // The list includes the player, so a size above 1 means that others are left. A leader gets no
  // button then, but one who is alone does, since 1 > 1 is false.
  if (!(g.my_rank == GuildRank::Leader && g.members.size() > 1) && gui::button("Leave the guild"))
    chat(net, "/gleave");
}

// "Join" and "Decline" in a row: true, false, or nothing this frame.
std::optional<bool> answer() {
  std::optional<bool> out;
  if (gui::button("Join")) out = true;
  ImGui::SameLine();
  if (gui::button("Decline")) out = false;
  return out;
}

}  // namespace

void guild_panel(session::Session& session, const network::Net& net) {
  if (!session.guild_open) return;
  // The window's close button clears this local flag. It is joined with guild_open afterwards, so
  // this function can close the window but never open it again.
  bool open = true;
  if (Window w{"Guild", "guild", &open, first_at(212, 32), kFixed}) guild_body(session, net);
  session.guild_open = session.guild_open && open;
}

// The form is open for as long as guild_form holds a value, and that value is also what the two
// fields edit.
void name_guild_panel(session::Session& session, const network::Net& net) {
  if (!session.guild_form) return;
  // The click is remembered and acted on after the window is done. Resetting the form at once
  // would leave name and tag referring to a destroyed pair.
  bool cancel = false;
  if (Window w{"Found a guild", "found-guild", nullptr, first_at(106, 48), kFixed}) {
    auto& [name, tag] = *session.guild_form;
    if (Grid grid{"found-guild-form", 2, {8, 4}, false}) {
      gui::EditLook look;
      grid.row();
      grid.cell();
      gui::text("Name");
      grid.cell();
      // The limit counts characters, not bytes: 20 letters "é" fit although they take 40 bytes.
      // The same look is used again for the tag with a limit of 4.
      look.max_chars = 20;
      gui::text_edit("guild-name", name, look);
      grid.row();
      grid.cell();
      gui::text("Tag");
      grid.cell();
      look.max_chars = 4;
      gui::text_edit("guild-tag", tag, look);
    }
    weak("Names are 3–20 letters; tags 1–4 letters or digits. The charter is used up.");
    // Sent as typed: the server judges names and tags.
    if (gui::button("Found")) send(net, ClientMsg::FoundGuild{name, tag});
    ImGui::SameLine();
    cancel = gui::button("Cancel");
  }
  // "Found" doesn't close the form, so what was typed is still there after sending.
  if (cancel) session.guild_form.reset();
}

void guild_invite_panel(session::Session& session, const network::Net& net) {
  if (!session.guild_invite) return;
  std::optional<bool> join;
  if (Window w{"Guild invite", "guild-invite", nullptr, first_at(156, 80), kFixed}) {
    gui::text(fmt::format("{} invites you to join {}.", session.guild_invite->first, session.guild_invite->second));
    join = answer();
  }
  // Either answer clears the invite before it is sent, so the window is gone in the next frame and
  // the same invite can't be answered twice. No click leaves join empty and the invite standing.
  if (join) {
    session.guild_invite.reset();
    send(net, ClientMsg::AnswerGuild{*join});
  }
}

void party_panel(const session::Session& session, const network::Net& net) {
  if (session.party.empty()) return;
  // Must come before the window, as ImGui applies it to the next one begun. Equal limits hold the
  // width at 180 whatever the names need, while the height still follows the number of members.
  ImGui::SetNextWindowSizeConstraints({180, 0}, {180, FLT_MAX});
  if (Window w{"Party", "party", nullptr, first_at(8, 32),
               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize}) {
    // The first member in the list is the leader, so the flag holds for one pass and is then
    // dropped.
    bool leader = true;
    for (const protocol::PartyMember& m : session.party) {
      const std::string label = fmt::format("{} · level {}{}", m.name, m.level, leader ? " (leader)" : "");
      leader = false;
      if (m.same_map) {
        gui::text(label);
      } else {
        weak(label);
        // The tip belongs to the text drawn just before it, so it has to follow the label
        // directly.
        gui::tip("On another map: doesn't share your kills' experience.");
      }
      bar("HP", m.hp.current, m.hp.max, {190, 60, 60});
      // A member whose maximum mana is 0 gets no bar.
      if (m.mp.max != 0) bar("MP", m.mp.current, m.mp.max, {60, 100, 200});
      ImGui::Dummy({0, 4});
    }
    if (gui::button("Leave")) chat(net, "/leave");
  }
}

// Works like the guild invite, except that the invite is just the name of the player who sent it.
void party_invite_panel(session::Session& session, const network::Net& net) {
  if (!session.party_invite) return;
  std::optional<bool> join;
  if (Window w{"Party invite", "party-invite", nullptr, first_at(156, 32), kFixed}) {
    gui::text(fmt::format("{} invites you to their party.", *session.party_invite));
    join = answer();
  }
  if (join) {
    session.party_invite.reset();
    send(net, ClientMsg::AnswerParty{*join});
  }
}

}  // namespace client::ui
