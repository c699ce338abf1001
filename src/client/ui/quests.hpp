#pragma once
// The quest giver window and the "Quests" tracker. Every action is one message naming the quest.

#include <string>
#include <utility>
#include <vector>

#include "protocol/social.hpp"

namespace client::network {
class Net;
}

namespace client::quests {

// The offered quests of a giver under the giver's name; its close button clears `giver`.
void giver_window(std::optional<std::pair<std::string, std::vector<protocol::QuestView>>>& giver,
                  const network::Net& net);
// What a quest's status allows: a button, a note or the kill count.
void quest_entry(const protocol::QuestView& quest, const network::Net& net);
// My quests with their progress, each with an "Abandon" menu; nothing while there are none.
void tracker(const std::vector<protocol::QuestView>& quests, const network::Net& net);

}  // namespace client::quests
