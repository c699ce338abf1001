#pragma once
// Where a quest stands for a character.

#include <cstdint>

#include "codec/codec.hpp"
#include "game_core/variant.hpp"

namespace game_core::quest {

namespace quest_status_cases {
struct Available {
  CODEC_FIELDS()
  bool operator==(const Available&) const = default;
};
struct NeedsLevel {  // may be taken from this character level on
  std::uint16_t level = 0;
  CODEC_FIELDS(level)
  bool operator==(const NeedsLevel&) const = default;
};
struct InProgress {  // the kills counted so far
  std::uint16_t kills = 0;
  CODEC_FIELDS(kills)
  bool operator==(const InProgress&) const = default;
};
struct ReadyToHandIn {
  CODEC_FIELDS()
  bool operator==(const ReadyToHandIn&) const = default;
};
struct Done {
  CODEC_FIELDS()
  bool operator==(const Done&) const = default;
};
}  // namespace quest_status_cases

struct QuestStatus {
  using Available = quest_status_cases::Available;
  using NeedsLevel = quest_status_cases::NeedsLevel;
  using InProgress = quest_status_cases::InProgress;
  using ReadyToHandIn = quest_status_cases::ReadyToHandIn;
  using Done = quest_status_cases::Done;
  GAME_CORE_VARIANT(QuestStatus, Available, NeedsLevel, InProgress, ReadyToHandIn, Done)
};

}  // namespace game_core::quest
