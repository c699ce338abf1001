/*
 * Shows a ranking list with a class filter and asks the server for it. The window struct carries
 * the state from frame to frame: the filter, the last reply and whether this opening has asked. A
 * frame first settles the opening's request, then draws the combo box, which may change the filter
 * and send a second request, and then whatever reply is at hand.
 */
#include "client/ui/rankings.hpp"

#include <string_view>
#include <vector>

#include "client/session/network.hpp"
#include "client/ui/ui.hpp"
#include "protocol/client_msg.hpp"

namespace client::rankings {

namespace gui = engine::gui;

namespace {

constexpr std::string_view kAllPlayers = "All players";

void ask(const network::Net& net, const std::optional<std::string>& class_filter) {
  ui::send(net, protocol::ClientMsg::RequestRankings{class_filter});
}

}  // namespace

void window(RankingsWindow& rankings, const network::Net& net) {
  if (!rankings.open) {
    // Clearing the mark while closed is what makes the next opening ask again. The filter and the
    // last reply are kept, so the old list is there at once.
    rankings.asked = false;
    return;
  }
  if (!rankings.asked) {
    ask(net, rankings.class_filter);
    rankings.asked = true;
  }
  bool open = true;
  if (ui::Window w{"Rankings", "rankings", &open, ui::first_at(136, 40), ImGuiWindowFlags_AlwaysAutoResize}) {
    // The copy lets the code compare after the combo box. Picking the class already chosen leaves
    // both equal and sends nothing.
    const auto before = rankings.class_filter;
    std::vector<std::string_view> entries{kAllPlayers};
    std::optional<std::size_t> selected;
    if (!rankings.class_filter) selected = 0;
    if (rankings.rankings)
      for (const std::string& name : rankings.rankings->classes) {
        // The size before the push is the index this name is about to get: with "All players" and
        // "Mage" already in, "Rogue" becomes 2. A filter missing from the reply's classes leaves
        // nothing selected, though the box still shows its name.
        if (!selected && name == rankings.class_filter) selected = entries.size();
        entries.push_back(name);
      }
    const std::string_view shown = rankings.class_filter ? std::string_view(*rankings.class_filter) : kAllPlayers;
    if (auto chosen = gui::combo("rankings-class", shown, entries, selected, 200)) {
      if (*chosen == 0) {
        rankings.class_filter.reset();
      } else {
        // The entries are views into the reply's class names, so the filter needs its own copy to
        // outlive the next reply.
        rankings.class_filter = std::string(entries[*chosen]);
      }
    }
    if (rankings.class_filter != before) ask(net, rankings.class_filter);
    ImGui::Separator();

    if (!rankings.rankings) {
      gui::text("Asking the server…");
    } else if (rankings.rankings->rankings.empty()) {
      gui::text("Nobody yet.");
    } else if (ui::Grid grid{"rankings-grid", 4, {16, 2}}) {
      grid.row();
      for (std::string_view head : {"#", "Name", "Class", "Level"}) {
        grid.cell();
        ui::strong(head);
      }
      std::size_t number = 0;
      for (const protocol::Ranking& r : rankings.rankings->rankings) {
        grid.row();
        grid.cell();
        // The rank is the position in the reply, counted from 1, so the order of the list must be
        // kept.
        gui::text(std::to_string(++number));
        grid.cell();
        gui::text(r.name);
        grid.cell();
        gui::text(r.class_name);
        grid.cell();
        gui::text(std::to_string(r.level));
      }
    }
  }
  // A press of the close button takes effect here, after the window is finished, and the next
  // frame then clears the mark.
  rankings.open = open;
}

}  // namespace client::rankings
