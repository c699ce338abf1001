/*
 * Draws quests in two places, as the offers of a quest giver and as a short list of one's own
 * quests. Both read the quest views and turn a button press into a message, but neither changes a
 * quest's status, so a line looks the same until the caller passes new views. An offer is drawn as
 * its details followed by the entry its status allows, while the tracker writes one line with a
 * context menu. Labels repeat from quest to quest, so each row runs inside an id of its own.
 */
#include "client/ui/quests.hpp"

#include <fmt/format.h>

#include "client/session/network.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui_widgets.hpp"
#include "protocol/client_msg.hpp"

namespace client::quests {

namespace gui = engine::gui;
using protocol::ClientMsg;
using Status = game_core::quest::QuestStatus;

namespace {

void details(const protocol::QuestView& q) {
  ui::strong(q.name);
  if (!q.description.empty()) gui::text(q.description);
  gui::text(fmt::format("Kill: {} × {}", q.needed, q.monster));
  std::vector<std::string> reward;
  if (q.experience != 0) reward.push_back(fmt::format("{} experience", q.experience));
  // A count shows from two upwards: 150 experience, two Potions and one Ring give "Reward: 150
  // experience, 2 Potion, Ring". With no part collected the line is left out.
  for (const protocol::ItemView& item : q.rewards)
    reward.push_back(item.count >= 2 ? fmt::format("{} {}", item.count, item.name) : item.name);
  if (!reward.empty()) ui::weak(fmt::format("Reward: {}", fmt::join(reward, ", ")));
  if (q.repeatable) ui::weak("Can be repeated.");
}

}  // namespace

void quest_entry(const protocol::QuestView& q, const network::Net& net) {
  if (q.status.is<Status::Available>()) {
    if (gui::button("Accept")) ui::send(net, ClientMsg::AcceptQuest{q.id});
  } else if (const auto* needs = q.status.get_if<Status::NeedsLevel>()) {
    ui::weak(fmt::format("Needs level {}.", needs->level));
  } else if (const auto* going = q.status.get_if<Status::InProgress>()) {
    // The count comes from the status here, while the tracker takes `q.kills` from the view. The
    // two can differ.
    gui::text(fmt::format("{} / {} {}", going->kills, q.needed, q.monster));
    ImGui::SameLine();
    if (gui::button("Abandon")) ui::send(net, ClientMsg::AbandonQuest{q.id});
  } else if (q.status.is<Status::ReadyToHandIn>()) {
    if (gui::button("Hand in")) ui::send(net, ClientMsg::HandInQuest{q.id});
  } else {
    ui::weak("Done.");
  }
}

void giver_window(std::optional<std::pair<std::string, std::vector<protocol::QuestView>>>& giver,
                  const network::Net& net) {
  if (!giver) return;
  bool open = true;
  // Equal minimum and maximum widths pin the window at 320 while its height follows the content.
  // The constraint applies to the next window begun, so nothing may come in between.
  ImGui::SetNextWindowSizeConstraints({320, 0}, {320, FLT_MAX});
  if (ui::Window w{giver->first, "quest-giver", &open, ui::first_at(96, 60),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse}) {
    int row = 0;
    for (const protocol::QuestView& q : giver->second) {
      if (row > 0) ImGui::Separator();
      // Without this id two "Accept" buttons in one window would be the same widget to Dear ImGui.
      gui::SlotId id(row++);
      details(q);
      quest_entry(q, net);
    }
  }
  // The giver is cleared only now because the title and the loop above read from it.
  if (!open) giver.reset();
}

void tracker(const std::vector<protocol::QuestView>& quests, const network::Net& net) {
  if (quests.empty()) return;
  ImGui::SetNextWindowSizeConstraints({220, 0}, {220, FLT_MAX});
  if (ui::Window w{"Quests", "quests", nullptr, ui::first_at(284, 8),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoResize}) {
    int row = 0;
    for (const protocol::QuestView& q : quests) {
      gui::SlotId id(row++);
      if (q.status.is<Status::ReadyToHandIn>())
        ui::strong(fmt::format("{}: done, hand it in", q.name));
      else
        gui::text(fmt::format("{}: {} / {} {}", q.name, q.kills, q.needed, q.monster));
      // The menu belongs to the item drawn just before it, the quest's line. Text has no id of its
      // own, so the popup is named, and the row's id keeps the menus of different quests apart.
      if (ImGui::BeginPopupContextItem("quest-menu")) {
        if (gui::button("Abandon")) {
          ui::send(net, ClientMsg::AbandonQuest{q.id});
          // A button inside a popup does not close it by itself.
          ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
      }
    }
  }
}

}  // namespace client::quests
