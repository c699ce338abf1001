// Names and rules of the small shared value types.
#include "game_core/effect.hpp"
#include "game_core/guild.hpp"
#include "game_core/stats.hpp"
#include "game_core/tile.hpp"
#include "game_core/zone.hpp"

namespace game_core {

std::string_view map::name(Layer layer) {
  switch (layer) {
    case Layer::Ground: return "Ground";
    case Layer::Object: return "Object";
    case Layer::Fringe: return "Fringe";
  }
  // Reached only by a number outside the enumerators. As the switch has no default, a compiler
  // that checks enum switches can report a newly added layer.
  return "";
}

std::string_view movement::name(Direction direction) {
  switch (direction) {
    case Direction::Up: return "Up";
    case Direction::Down: return "Down";
    case Direction::Left: return "Left";
    case Direction::Right: return "Right";
  }
  return "";
}

std::string_view zone::name(Zone zone) {
  switch (zone) {
    case Zone::Safe: return "Safe";
    case Zone::Regular: return "Regular";
    case Zone::Exp: return "Exp";
    case Zone::Gold: return "Gold";
    case Zone::Danger: return "Danger";
    case Zone::Deadly: return "Deadly";
  }
  return "";
}

std::string_view stats::name(Stat stat) {
  switch (stat) {
    case Stat::Strength: return "Strength";
    case Stat::Endurance: return "Endurance";
    case Stat::Intelligence: return "Intelligence";
    case Stat::Agility: return "Agility";
    case Stat::Willpower: return "Willpower";
  }
  return "";
}

std::uint16_t stats::get(const Stats& stats, Stat stat) {
  // Casting const away selects the other overload, so one switch serves both; without the cast
  // this would call itself. That overload writes nothing, and the value is copied out on return.
  return get(const_cast<Stats&>(stats), stat);
}

std::uint16_t& stats::get(Stats& stats, Stat stat) {
  switch (stat) {
    case Stat::Strength: return stats.strength;
    case Stat::Endurance: return stats.endurance;
    case Stat::Intelligence: return stats.intelligence;
    case Stat::Agility: return stats.agility;
    // Leaves the switch for the return below, so an out-of-range value also yields willpower and
    // the reference has a field to bind to.
    case Stat::Willpower: break;
  }
  return stats.willpower;
}

std::string_view effect::name(Vital vital) { return vital == Vital::HP ? "HP" : "MP"; }

std::string_view effect::Effect::label() const { return is<Harms>() ? "Harms" : "Heals"; }

effect::Vital effect::Effect::vital() const {
  // The generic visitor compiles only while each case of the variant has a `vital` member.
  return std::visit([](const auto& e) { return e.vital; }, value);
}

std::uint32_t effect::Effect::amount() const {
  return std::visit([](const auto& e) { return e.amount; }, value);
}

std::string_view guild::word(GuildRank rank) {
  switch (rank) {
    case GuildRank::Member: return "member";
    case GuildRank::Officer: return "officer";
    case GuildRank::General: return "general";
    case GuildRank::Leader: return "leader";
  }
  return "";
}

// The comparisons rank by the enumerators' underlying values, so the order in which the ranks are
// declared matters. A General may move someone between ranks below General, but can neither
// promote to General nor demote one. A Leader may set the other ranks, but cannot make or unmake a
// Leader.
bool guild::may_change_rank(GuildRank mine, GuildRank current, GuildRank next) {
  switch (mine) {
    case GuildRank::Member:
    case GuildRank::Officer:
      return false;
    case GuildRank::General:
      return current < GuildRank::General && next < GuildRank::General;
    case GuildRank::Leader:
      return current != GuildRank::Leader && next != GuildRank::Leader;
  }
  return false;
}

}  // namespace game_core
