/*
 * Defines the server-to-client half of the protocol as plain structs gathered into one tagged
 * type, ServerMsg. Each struct lists its fields for the codec and compares by value, which is what
 * lets a round trip be checked with ==. A variant is known by its position in the tagged list, and
 * the static asserts pin those positions, so reordering the list stops the build. Messages travel
 * in a ServerFrame, whose vector keeps them in the order in which they are to be applied.
 * HitOutcome is a smaller tagged type built the same way and nested in the Hit message.
 */
#pragma once
// Every message the server sends, and the batch that one server frame carries. The map
// package and the editor lists are boxed so that every message stays small.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/effect.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/map.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/movement.hpp"
#include "game_core/spell.hpp"
#include "protocol/character.hpp"
#include "protocol/editor.hpp"
#include "protocol/frame.hpp"
#include "protocol/map_package.hpp"
#include "protocol/social.hpp"
#include "protocol/tagged.hpp"
#include "protocol/who.hpp"
#include "protocol/world.hpp"

namespace protocol {

// Red, green, blue: three raw bytes.
using Rgb = std::array<std::uint8_t, 3>;

// The id of an item, NPC or shop record, which of them told by a ContentKind.
using ContentId = game_core::ids::Id<struct ContentIdTag>;

// The enumerators take the indexes 0 (Info) to 5 (Other). Adding one in the middle renumbers those
// after it, which changes what an already encoded index means.
enum class SystemLineKind : std::uint8_t { Info, Notice, Announcement, Action, Admin, Other };
// The count is written by hand and must stay one more than the last enumerator: Other is 5, so 6.
// The sample filling draws values modulo this count, so a count left too small would keep the new
// kind out of the round trips.
CODEC_ENUM_SIZE(SystemLineKind, 6)

enum class ChatKind : std::uint8_t { Say, Broadcast, Emote, Tell, TellSent, BroadcastPlain, Party, Guild };
// Say is 0 and Guild is 7, hence 8.
CODEC_ENUM_SIZE(ChatKind, 8)

// Picks the colour of the floating number of a vital change.
enum class EffectKind : std::uint8_t { Heal, Harm, Special };
// Heal, Harm and Special are 0, 1 and 2. The kind is sent beside the amount in VitalChanged, so
// the colour need not be worked out from the sign.
CODEC_ENUM_SIZE(EffectKind, 3)

enum class ContentKind : std::uint8_t { Item, Npc, Shop };
// A ContentId does not say which sort of record it names, so a kind has to travel with it, as it
// does in ContentSaved.
CODEC_ENUM_SIZE(ContentKind, 3)

namespace alt::hit_outcome {
// The outcomes without fields are still separate types, since the alternative held is the whole
// information. An empty field list gives them a codec form with no contents, and two values of
// such a type are always equal.
struct Dodge {
  CODEC_FIELDS()
  bool operator==(const Dodge&) const = default;
};
struct Parry {
  CODEC_FIELDS()
  bool operator==(const Parry&) const = default;
};
struct Block {
  CODEC_FIELDS()
  bool operator==(const Block&) const = default;
};
// Carries no amount, unlike Damage, so a receiver cannot show how much was absorbed.
struct Absorbed {
  CODEC_FIELDS()
  bool operator==(const Absorbed&) const = default;
};
// The one outcome with contents. The amount is unsigned, so a loss of 12 is sent as 12 and not as
// -12; VitalChanged, by contrast, uses a signed amount.
struct Damage {
  std::uint32_t amount = 0;
  bool critical = false;
  // The list must name each field: code that walks codec_fields(), such as the sample filling,
  // does not see a member left out here, although the defaulted == still compares it.
  CODEC_FIELDS(amount, critical)
  bool operator==(const Damage&) const = default;
};
}  // namespace alt::hit_outcome

// How a melee attack ended.
struct HitOutcome {
  using Dodge = alt::hit_outcome::Dodge;
  using Parry = alt::hit_outcome::Parry;
  using Block = alt::hit_outcome::Block;
  using Absorbed = alt::hit_outcome::Absorbed;
  using Damage = alt::hit_outcome::Damage;
  // The position in this list is the index of the alternative, from Dodge at 0 to Damage at 4. A
  // new outcome goes at the end, with its own assert below, so that the existing indexes stay put.
  PROTOCOL_TAGGED(HitOutcome, Dodge, Parry, Block, Absorbed, Damage)
};
// These asserts turn a change of order into a compile error. Swapping Dodge and Parry, for
// example, would fail both this line and the next.
static_assert(HitOutcome::index_of<HitOutcome::Dodge> == 0);
static_assert(HitOutcome::index_of<HitOutcome::Parry> == 1);
static_assert(HitOutcome::index_of<HitOutcome::Block> == 2);
static_assert(HitOutcome::index_of<HitOutcome::Absorbed> == 3);
static_assert(HitOutcome::index_of<HitOutcome::Damage> == 4);

namespace alt::server_msg {
// The message structs live in their own namespace because several share a name with the payload
// type they carry, such as CharacterSheet, MapPackage and Records. Payload types are therefore
// written with the protocol:: prefix throughout.
struct LoggedIn {
  std::vector<protocol::CharacterSummary> characters;
  std::vector<protocol::ClassInfo> classes;
  // Absent and empty are different values here: nullopt means no token was sent, while an empty
  // vector is a token of zero bytes. Test the optional before reading the bytes.
  std::optional<std::vector<std::uint8_t>> token;
  CODEC_FIELDS(characters, classes, token)
  bool operator==(const LoggedIn&) const = default;
};
struct LoginRefused {
  std::string reason;
  CODEC_FIELDS(reason)
  bool operator==(const LoginRefused&) const = default;
};
struct CharacterCreated {
  // The same summary type fills the list in LoggedIn, so a receiver can add this character to the
  // list it already has without converting it.
  protocol::CharacterSummary character;
  CODEC_FIELDS(character)
  bool operator==(const CharacterCreated&) const = default;
};
struct AccountError {
  std::string text;
  CODEC_FIELDS(text)
  bool operator==(const AccountError&) const = default;
};
struct EnteredGame {
  // The numeric fields have initialisers so that a default-constructed message has defined
  // contents, and comparing two of them is meaningful.
  game_core::PlayerId player = 0;
  CODEC_FIELDS(player)
  bool operator==(const EnteredGame&) const = default;
};
struct MapGroups {
  // These are the ids that Role::may_edit_map takes as its span of groups. An empty list leaves a
  // Mapper no map to edit, while Developer and Admin do not depend on it.
  std::vector<game_core::ids::GroupId> groups;
  CODEC_FIELDS(groups)
  bool operator==(const MapGroups&) const = default;
};
struct CharacterSheet {
  // The prefix is required: inside this struct the bare name CharacterSheet means the message
  // itself, which cannot contain itself.
  protocol::CharacterSheet sheet;
  CODEC_FIELDS(sheet)
  bool operator==(const CharacterSheet&) const = default;
};
struct Inventory {
  // Empty places are kept as nullopt, so an item's position in the vector is its slot. With
  // {sword, nullopt, potion} the potion is in slot 2; dropping the gap would move it to slot 1.
  std::vector<std::optional<protocol::ItemView>> bag;
  // Worn items name their slot explicitly instead of relying on position, so slots with nothing
  // worn can simply be left out.
  std::vector<std::pair<game_core::item::WornSlot, protocol::ItemView>> worn;
  std::vector<std::optional<protocol::ItemView>> bank;
  CODEC_FIELDS(bag, worn, bank)
  bool operator==(const Inventory&) const = default;
};
struct Spells {
  // Gaps stay in the list as nullopt, so removing one spell does not shift the positions of those
  // after it.
  std::vector<std::optional<protocol::SpellView>> spells;
  CODEC_FIELDS(spells)
  bool operator==(const Spells&) const = default;
};
struct Hotbar {
  // As with the bag, position is meaning: the entry at index 3 belongs to the fourth slot, and an
  // unused slot is nullopt.
  std::vector<std::optional<protocol::HotbarView>> slots;
  CODEC_FIELDS(slots)
  bool operator==(const Hotbar&) const = default;
};
struct TargetChanged {
  // Dropping the target uses this same message with nullopt, so a receiver must handle the empty
  // case and not only a change from one figure to another.
  std::optional<protocol::Who> target;
  CODEC_FIELDS(target)
  bool operator==(const TargetChanged&) const = default;
};
struct CastStarted {
  protocol::Who caster;
  // The spell is sent as text here, whereas Cooldown refers to a spell by number, so the two
  // messages cannot be matched by comparing these fields.
  std::string spell;
  // A duration and not a point in time, so the two sides need no common clock. 32 bits of
  // milliseconds reach a little over 49 days.
  std::uint32_t millis = 0;
  CODEC_FIELDS(caster, spell, millis)
  bool operator==(const CastStarted&) const = default;
};
// Carries the caster alone, so it does not tell a completed cast from one that was broken off.
struct CastEnded {
  protocol::Who caster;
  CODEC_FIELDS(caster)
  bool operator==(const CastEnded&) const = default;
};
struct Cooldown {
  // A 16-bit number, so it can name at most 65536 spells; widening it changes the message's type
  // and therefore both ends of the protocol.
  std::uint16_t spell = 0;
  std::uint32_t millis = 0;
  CODEC_FIELDS(spell, millis)
  bool operator==(const Cooldown&) const = default;
};
struct RunningEffects {
  // A list with no mark for added or removed entries, so an ended effect can only show by its
  // absence.
  std::vector<protocol::RunningView> effects;
  CODEC_FIELDS(effects)
  bool operator==(const RunningEffects&) const = default;
};
struct Shop {
  protocol::ShopView shop;
  CODEC_FIELDS(shop)
  bool operator==(const Shop&) const = default;
};
// Has no fields: its index in ServerMsg, 16, is all that sets it apart from the other empty
// messages.
struct ShopClosed {
  CODEC_FIELDS()
  bool operator==(const ShopClosed&) const = default;
};
struct BankOpened {
  CODEC_FIELDS()
  bool operator==(const BankOpened&) const = default;
};
struct BankClosed {
  CODEC_FIELDS()
  bool operator==(const BankClosed&) const = default;
};
struct TradeRequest {
  std::string from;
  CODEC_FIELDS(from)
  bool operator==(const TradeRequest&) const = default;
};
struct Trade {
  protocol::TradeView trade;
  CODEC_FIELDS(trade)
  bool operator==(const Trade&) const = default;
};
struct TradeClosed {
  CODEC_FIELDS()
  bool operator==(const TradeClosed&) const = default;
};
struct PartyInvite {
  std::string from;
  CODEC_FIELDS(from)
  bool operator==(const PartyInvite&) const = default;
};
struct GuildCharter {
  CODEC_FIELDS()
  bool operator==(const GuildCharter&) const = default;
};
struct GuildInvite {
  std::string from;
  std::string guild;
  CODEC_FIELDS(from, guild)
  bool operator==(const GuildInvite&) const = default;
};
struct Guild {
  // Nullopt stands for having no guild, which keeps joining, changing and leaving within one
  // message type.
  std::optional<protocol::GuildView> guild;
  CODEC_FIELDS(guild)
  bool operator==(const Guild&) const = default;
};
struct GuildTagChanged {
  game_core::PlayerId player = 0;
  // With nullopt the named player has no badge to show. The player id is sent either way, since
  // the message is about a figure that need not be the receiver.
  std::optional<protocol::GuildBadge> badge;
  CODEC_FIELDS(player, badge)
  bool operator==(const GuildTagChanged&) const = default;
};
struct Party {
  std::vector<protocol::PartyMember> members;
  CODEC_FIELDS(members)
  bool operator==(const Party&) const = default;
};
// Has the same shape as DoorClosed, and only the variant index (28 against 29) separates them, so
// swapping the two in the tagged list would reverse their meaning without any type error but for
// the asserts.
struct DoorOpened {
  game_core::map::TilePos pos;
  CODEC_FIELDS(pos)
  bool operator==(const DoorOpened&) const = default;
};
struct DoorClosed {
  game_core::map::TilePos pos;
  CODEC_FIELDS(pos)
  bool operator==(const DoorClosed&) const = default;
};
struct EnterMap {
  game_core::ids::MapId map;
  // The map is named by id and revision, without its contents; those have a message of their own,
  // MapPackage. MapEdited carries a revision of the same 64-bit width.
  std::uint64_t revision = 0;
  std::vector<protocol::PlayerInfo> players;
  std::vector<protocol::MonsterInfo> monsters;
  std::vector<protocol::GroundItemInfo> items;
  CODEC_FIELDS(map, revision, players, monsters, items)
  bool operator==(const EnterMap&) const = default;
};
struct MapPackage {
  // A variant is at least as large as its largest alternative, so storing the package inline would
  // enlarge every message in a batch. The sample filling writes through the box directly, which
  // relies on a default-made box already holding a value.
  codec::Box<protocol::MapPackage> package;
  CODEC_FIELDS(package)
  bool operator==(const MapPackage&) const = default;
};
struct SystemLine {
  // The empty braces give the zero enumerator, Info. Without them a default-made message would
  // hold an indeterminate kind.
  protocol::SystemLineKind kind{};
  std::string text;
  CODEC_FIELDS(kind, text)
  bool operator==(const SystemLine&) const = default;
};
struct Rejected {
  std::string reason;
  CODEC_FIELDS(reason)
  bool operator==(const Rejected&) const = default;
};
struct PlayerAppeared {
  protocol::PlayerInfo player;
  CODEC_FIELDS(player)
  bool operator==(const PlayerAppeared&) const = default;
};
struct KillerChanged {
  game_core::PlayerId player = 0;
  bool killer = false;
  CODEC_FIELDS(player, killer)
  bool operator==(const KillerChanged&) const = default;
};
struct PlayerLeft {
  game_core::PlayerId player = 0;
  CODEC_FIELDS(player)
  bool operator==(const PlayerLeft&) const = default;
};
struct PlayerMoved {
  game_core::PlayerId player = 0;
  game_core::map::TilePos pos;
  // Sent with the position instead of being derived from the step, so a receiver does not need the
  // previous tile to know which way the figure faces.
  game_core::movement::Direction facing{};
  // Players carry this flag and MonsterMoved does not, so code shared by both kinds of figure has
  // to supply a value for monsters.
  bool run = false;
  CODEC_FIELDS(player, pos, facing, run)
  bool operator==(const PlayerMoved&) const = default;
};
struct MonsterAppeared {
  protocol::MonsterInfo monster;
  CODEC_FIELDS(monster)
  bool operator==(const MonsterAppeared&) const = default;
};
struct MonsterMoved {
  // Monsters and players are numbered by separate id types. Where a message may concern either, as
  // in Swing or Hit, it carries a Who instead.
  protocol::MonsterId monster = 0;
  game_core::map::TilePos pos;
  game_core::movement::Direction facing{};
  CODEC_FIELDS(monster, pos, facing)
  bool operator==(const MonsterMoved&) const = default;
};
struct MonsterGone {
  protocol::MonsterId monster = 0;
  CODEC_FIELDS(monster)
  bool operator==(const MonsterGone&) const = default;
};
struct GroundItemAppeared {
  protocol::GroundItemInfo item;
  CODEC_FIELDS(item)
  bool operator==(const GroundItemAppeared&) const = default;
};
struct GroundItemGone {
  game_core::ground::GroundItemId item = 0;
  CODEC_FIELDS(item)
  bool operator==(const GroundItemGone&) const = default;
};
struct Swing {
  protocol::Who attacker;
  CODEC_FIELDS(attacker)
  bool operator==(const Swing&) const = default;
};
struct Hit {
  protocol::Who target;
  // Only the Damage alternative has an amount, so find out which alternative is held before
  // reading one.
  protocol::HitOutcome outcome;
  // Health may be missing whatever the outcome is, and the receiver must not take nullopt for zero
  // health.
  std::optional<protocol::Health> health;
  CODEC_FIELDS(target, outcome, health)
  bool operator==(const Hit&) const = default;
};
struct VitalChanged {
  protocol::Who figure;
  game_core::effect::Vital vital{};
  // Signed and 64 bits wide, so it can hold a gain or a loss and the whole range of the unsigned
  // 32-bit amount in Damage.
  std::int64_t amount = 0;
  protocol::EffectKind kind{};
  std::optional<protocol::Health> health;
  CODEC_FIELDS(figure, vital, amount, kind, health)
  bool operator==(const VitalChanged&) const = default;
};
struct StatusesChanged {
  protocol::Who figure;
  // The statuses come as a plain list without a per-entry on or off flag. An empty list is a valid
  // value and names no status.
  std::vector<game_core::spell::Status> statuses;
  CODEC_FIELDS(figure, statuses)
  bool operator==(const StatusesChanged&) const = default;
};
struct HealthChanged {
  protocol::Who figure;
  // Not optional, unlike in Hit and VitalChanged: the health is the whole point of this message,
  // so it can be read without a test.
  protocol::Health health;
  CODEC_FIELDS(figure, health)
  bool operator==(const HealthChanged&) const = default;
};
struct Chat {
  protocol::ChatKind kind{};
  std::string name;
  std::string text;
  CODEC_FIELDS(kind, name, text)
  bool operator==(const Chat&) const = default;
};
struct MapEdited {
  game_core::PlayerId editor = 0;
  // Several edits share one revision number, so the list is to be taken as a unit: three edits in
  // one message still bring a single revision.
  std::vector<game_core::map_edit::MapEdit> edits;
  std::uint64_t revision = 0;
  CODEC_FIELDS(editor, edits, revision)
  bool operator==(const MapEdited&) const = default;
};
struct EditsRefused {
  // Gives a reason only and does not say which edit was at fault, so it cannot be tied to one
  // entry of a list.
  std::string reason;
  CODEC_FIELDS(reason)
  bool operator==(const EditsRefused&) const = default;
};
struct EditorLists {
  // Boxed for the same reason as MapPackage. The prefix again keeps the name from meaning the
  // enclosing struct.
  codec::Box<protocol::EditorLists> lists;
  CODEC_FIELDS(lists)
  bool operator==(const EditorLists&) const = default;
};
struct Characters {
  std::vector<protocol::CharacterSummary> characters;
  CODEC_FIELDS(characters)
  bool operator==(const Characters&) const = default;
};
struct StaffLists {
  std::vector<protocol::console::OnlinePlayer> players;
  std::vector<protocol::StaffMap> maps;
  CODEC_FIELDS(players, maps)
  bool operator==(const StaffLists&) const = default;
};
struct Bans {
  std::vector<protocol::StaffBan> bans;
  CODEC_FIELDS(bans)
  bool operator==(const Bans&) const = default;
};
struct AppearanceOrb {
  // The numbers have the same type as the look in LookChanged, so a value from this list fits
  // there without narrowing.
  std::vector<std::uint16_t> looks;
  CODEC_FIELDS(looks)
  bool operator==(const AppearanceOrb&) const = default;
};
struct LookChanged {
  game_core::PlayerId player = 0;
  std::uint16_t look = 0;
  CODEC_FIELDS(player, look)
  bool operator==(const LookChanged&) const = default;
};
struct Rankings {
  protocol::Rankings rankings;
  CODEC_FIELDS(rankings)
  bool operator==(const Rankings&) const = default;
};
struct Presence {
  std::string name;
  std::uint16_t level = 0;
  std::string class_name;
  std::optional<std::string> title;
  // Nullopt means that no colour was given, which is not the same as black, {0, 0, 0}. The title
  // is optional on its own, so either may be present without the other.
  std::optional<protocol::Rgb> colour;
  // One message type serves both directions, told apart by this flag, which is false by default.
  bool entered = false;
  CODEC_FIELDS(name, level, class_name, title, colour, entered)
  bool operator==(const Presence&) const = default;
};
struct RankUp {
  std::string name;
  std::string rank;
  std::optional<protocol::Rgb> colour;
  CODEC_FIELDS(name, rank, colour)
  bool operator==(const RankUp&) const = default;
};
struct LevelUp {
  game_core::PlayerId player = 0;
  CODEC_FIELDS(player)
  bool operator==(const LevelUp&) const = default;
};
struct PlayAnimation {
  protocol::Who figure;
  game_core::spell::SpellAnimation animation{};
  CODEC_FIELDS(figure, animation)
  bool operator==(const PlayAnimation&) const = default;
};
struct CharacterChanged {
  protocol::CharacterSummary character;
  CODEC_FIELDS(character)
  bool operator==(const CharacterChanged&) const = default;
};
struct ContentSaved {
  protocol::ContentKind kind{};
  // To be read together with the kind: equal ids under different kinds need not mean the same
  // record.
  protocol::ContentId id;
  // 32 bits, where the map revisions in EnterMap and MapEdited have 64, so the two must not share
  // a variable of the narrower type.
  std::uint32_t revision = 0;
  CODEC_FIELDS(kind, id, revision)
  bool operator==(const ContentSaved&) const = default;
};
struct ContentRefused {
  std::string reason;
  CODEC_FIELDS(reason)
  bool operator==(const ContentRefused&) const = default;
};
struct Records {
  protocol::Records records;
  CODEC_FIELDS(records)
  bool operator==(const Records&) const = default;
};
struct QuestGiver {
  std::string npc;
  std::vector<protocol::QuestView> quests;
  CODEC_FIELDS(npc, quests)
  bool operator==(const QuestGiver&) const = default;
};
struct Quests {
  std::vector<protocol::QuestView> quests;
  CODEC_FIELDS(quests)
  bool operator==(const Quests&) const = default;
};
struct Talk {
  std::string speaker;
  std::string text;
  CODEC_FIELDS(speaker, text)
  bool operator==(const Talk&) const = default;
};
struct MonsterSays {
  // The speaker is given by id, so the line can be tied to a figure on the map. Talk gives its
  // speaker as text instead.
  protocol::MonsterId monster = 0;
  std::string text;
  CODEC_FIELDS(monster, text)
  bool operator==(const MonsterSays&) const = default;
};
struct Sign {
  std::string text;
  CODEC_FIELDS(text)
  bool operator==(const Sign&) const = default;
};
struct Durability {
  // Names the single slot affected, so wear on one item does not need the full Inventory message.
  game_core::item::WornSlot slot{};
  std::uint16_t durability = 0;
  CODEC_FIELDS(slot, durability)
  bool operator==(const Durability&) const = default;
};
}  // namespace alt::server_msg

// Holds exactly one of the message types below. The aliases let callers write ServerMsg::Chat
// without knowing the inner namespace, and the asserts after the struct use them too.
struct ServerMsg {
  using LoggedIn = alt::server_msg::LoggedIn;
  using LoginRefused = alt::server_msg::LoginRefused;
  using CharacterCreated = alt::server_msg::CharacterCreated;
  using AccountError = alt::server_msg::AccountError;
  using EnteredGame = alt::server_msg::EnteredGame;
  using MapGroups = alt::server_msg::MapGroups;
  using CharacterSheet = alt::server_msg::CharacterSheet;
  using Inventory = alt::server_msg::Inventory;
  using Spells = alt::server_msg::Spells;
  using Hotbar = alt::server_msg::Hotbar;
  using TargetChanged = alt::server_msg::TargetChanged;
  using CastStarted = alt::server_msg::CastStarted;
  using CastEnded = alt::server_msg::CastEnded;
  using Cooldown = alt::server_msg::Cooldown;
  using RunningEffects = alt::server_msg::RunningEffects;
  using Shop = alt::server_msg::Shop;
  using ShopClosed = alt::server_msg::ShopClosed;
  using BankOpened = alt::server_msg::BankOpened;
  using BankClosed = alt::server_msg::BankClosed;
  using TradeRequest = alt::server_msg::TradeRequest;
  using Trade = alt::server_msg::Trade;
  using TradeClosed = alt::server_msg::TradeClosed;
  using PartyInvite = alt::server_msg::PartyInvite;
  using GuildCharter = alt::server_msg::GuildCharter;
  using GuildInvite = alt::server_msg::GuildInvite;
  using Guild = alt::server_msg::Guild;
  using GuildTagChanged = alt::server_msg::GuildTagChanged;
  using Party = alt::server_msg::Party;
  using DoorOpened = alt::server_msg::DoorOpened;
  using DoorClosed = alt::server_msg::DoorClosed;
  using EnterMap = alt::server_msg::EnterMap;
  using MapPackage = alt::server_msg::MapPackage;
  using SystemLine = alt::server_msg::SystemLine;
  using Rejected = alt::server_msg::Rejected;
  using PlayerAppeared = alt::server_msg::PlayerAppeared;
  using KillerChanged = alt::server_msg::KillerChanged;
  using PlayerLeft = alt::server_msg::PlayerLeft;
  using PlayerMoved = alt::server_msg::PlayerMoved;
  using MonsterAppeared = alt::server_msg::MonsterAppeared;
  using MonsterMoved = alt::server_msg::MonsterMoved;
  using MonsterGone = alt::server_msg::MonsterGone;
  using GroundItemAppeared = alt::server_msg::GroundItemAppeared;
  using GroundItemGone = alt::server_msg::GroundItemGone;
  using Swing = alt::server_msg::Swing;
  using Hit = alt::server_msg::Hit;
  using VitalChanged = alt::server_msg::VitalChanged;
  using StatusesChanged = alt::server_msg::StatusesChanged;
  using HealthChanged = alt::server_msg::HealthChanged;
  using Chat = alt::server_msg::Chat;
  using MapEdited = alt::server_msg::MapEdited;
  using EditsRefused = alt::server_msg::EditsRefused;
  using EditorLists = alt::server_msg::EditorLists;
  using Characters = alt::server_msg::Characters;
  using StaffLists = alt::server_msg::StaffLists;
  using Bans = alt::server_msg::Bans;
  using AppearanceOrb = alt::server_msg::AppearanceOrb;
  using LookChanged = alt::server_msg::LookChanged;
  using Rankings = alt::server_msg::Rankings;
  using Presence = alt::server_msg::Presence;
  using RankUp = alt::server_msg::RankUp;
  using LevelUp = alt::server_msg::LevelUp;
  using PlayAnimation = alt::server_msg::PlayAnimation;
  using CharacterChanged = alt::server_msg::CharacterChanged;
  using ContentSaved = alt::server_msg::ContentSaved;
  using ContentRefused = alt::server_msg::ContentRefused;
  using Records = alt::server_msg::Records;
  using QuestGiver = alt::server_msg::QuestGiver;
  using Quests = alt::server_msg::Quests;
  using Talk = alt::server_msg::Talk;
  using MonsterSays = alt::server_msg::MonsterSays;
  using Sign = alt::server_msg::Sign;
  using Durability = alt::server_msg::Durability;
  // The order here defines the indexes, so append new messages at the end: inserting one at
  // position 3 would move AccountError to 4 and shift all that follow. The sample filling also
  // splits this list by number, with 0 to 35 in one unit and the rest in another, and the second
  // range takes its end from the size of the variant, so an appended message is covered there
  // without a change.
  PROTOCOL_TAGGED_LARGE(ServerMsg, LoggedIn, LoginRefused, CharacterCreated, AccountError, EnteredGame,
                 MapGroups, CharacterSheet, Inventory, Spells, Hotbar, TargetChanged, CastStarted,
                 CastEnded, Cooldown, RunningEffects, Shop, ShopClosed, BankOpened, BankClosed,
                 TradeRequest, Trade, TradeClosed, PartyInvite, GuildCharter, GuildInvite, Guild,
                 GuildTagChanged, Party, DoorOpened, DoorClosed, EnterMap, MapPackage, SystemLine,
                 Rejected, PlayerAppeared, KillerChanged, PlayerLeft, PlayerMoved, MonsterAppeared,
                 MonsterMoved, MonsterGone, GroundItemAppeared, GroundItemGone, Swing, Hit,
                 VitalChanged, StatusesChanged, HealthChanged, Chat, MapEdited, EditsRefused,
                 EditorLists, Characters, StaffLists, Bans, AppearanceOrb, LookChanged, Rankings,
                 Presence, RankUp, LevelUp, PlayAnimation, CharacterChanged, ContentSaved,
                 ContentRefused, Records, QuestGiver, Quests, Talk, MonsterSays, Sign, Durability)
};
// One assert for each message, in list order. A failure means that the list above was reordered or
// had something inserted, and the cure is normally to move the entry, not to edit the number.
static_assert(ServerMsg::index_of<ServerMsg::LoggedIn> == 0);
static_assert(ServerMsg::index_of<ServerMsg::LoginRefused> == 1);
static_assert(ServerMsg::index_of<ServerMsg::CharacterCreated> == 2);
static_assert(ServerMsg::index_of<ServerMsg::AccountError> == 3);
static_assert(ServerMsg::index_of<ServerMsg::EnteredGame> == 4);
static_assert(ServerMsg::index_of<ServerMsg::MapGroups> == 5);
static_assert(ServerMsg::index_of<ServerMsg::CharacterSheet> == 6);
static_assert(ServerMsg::index_of<ServerMsg::Inventory> == 7);
static_assert(ServerMsg::index_of<ServerMsg::Spells> == 8);
static_assert(ServerMsg::index_of<ServerMsg::Hotbar> == 9);
static_assert(ServerMsg::index_of<ServerMsg::TargetChanged> == 10);
static_assert(ServerMsg::index_of<ServerMsg::CastStarted> == 11);
static_assert(ServerMsg::index_of<ServerMsg::CastEnded> == 12);
static_assert(ServerMsg::index_of<ServerMsg::Cooldown> == 13);
static_assert(ServerMsg::index_of<ServerMsg::RunningEffects> == 14);
static_assert(ServerMsg::index_of<ServerMsg::Shop> == 15);
static_assert(ServerMsg::index_of<ServerMsg::ShopClosed> == 16);
static_assert(ServerMsg::index_of<ServerMsg::BankOpened> == 17);
static_assert(ServerMsg::index_of<ServerMsg::BankClosed> == 18);
static_assert(ServerMsg::index_of<ServerMsg::TradeRequest> == 19);
static_assert(ServerMsg::index_of<ServerMsg::Trade> == 20);
static_assert(ServerMsg::index_of<ServerMsg::TradeClosed> == 21);
static_assert(ServerMsg::index_of<ServerMsg::PartyInvite> == 22);
static_assert(ServerMsg::index_of<ServerMsg::GuildCharter> == 23);
static_assert(ServerMsg::index_of<ServerMsg::GuildInvite> == 24);
static_assert(ServerMsg::index_of<ServerMsg::Guild> == 25);
static_assert(ServerMsg::index_of<ServerMsg::GuildTagChanged> == 26);
static_assert(ServerMsg::index_of<ServerMsg::Party> == 27);
static_assert(ServerMsg::index_of<ServerMsg::DoorOpened> == 28);
static_assert(ServerMsg::index_of<ServerMsg::DoorClosed> == 29);
static_assert(ServerMsg::index_of<ServerMsg::EnterMap> == 30);
static_assert(ServerMsg::index_of<ServerMsg::MapPackage> == 31);
static_assert(ServerMsg::index_of<ServerMsg::SystemLine> == 32);
static_assert(ServerMsg::index_of<ServerMsg::Rejected> == 33);
static_assert(ServerMsg::index_of<ServerMsg::PlayerAppeared> == 34);
static_assert(ServerMsg::index_of<ServerMsg::KillerChanged> == 35);
// Index 36 is the first that the upper sample filling unit handles; KillerChanged at 35 is the
// last of the lower one.
static_assert(ServerMsg::index_of<ServerMsg::PlayerLeft> == 36);
static_assert(ServerMsg::index_of<ServerMsg::PlayerMoved> == 37);
static_assert(ServerMsg::index_of<ServerMsg::MonsterAppeared> == 38);
static_assert(ServerMsg::index_of<ServerMsg::MonsterMoved> == 39);
static_assert(ServerMsg::index_of<ServerMsg::MonsterGone> == 40);
static_assert(ServerMsg::index_of<ServerMsg::GroundItemAppeared> == 41);
static_assert(ServerMsg::index_of<ServerMsg::GroundItemGone> == 42);
static_assert(ServerMsg::index_of<ServerMsg::Swing> == 43);
static_assert(ServerMsg::index_of<ServerMsg::Hit> == 44);
static_assert(ServerMsg::index_of<ServerMsg::VitalChanged> == 45);
static_assert(ServerMsg::index_of<ServerMsg::StatusesChanged> == 46);
static_assert(ServerMsg::index_of<ServerMsg::HealthChanged> == 47);
static_assert(ServerMsg::index_of<ServerMsg::Chat> == 48);
static_assert(ServerMsg::index_of<ServerMsg::MapEdited> == 49);
static_assert(ServerMsg::index_of<ServerMsg::EditsRefused> == 50);
static_assert(ServerMsg::index_of<ServerMsg::EditorLists> == 51);
static_assert(ServerMsg::index_of<ServerMsg::Characters> == 52);
static_assert(ServerMsg::index_of<ServerMsg::StaffLists> == 53);
static_assert(ServerMsg::index_of<ServerMsg::Bans> == 54);
static_assert(ServerMsg::index_of<ServerMsg::AppearanceOrb> == 55);
static_assert(ServerMsg::index_of<ServerMsg::LookChanged> == 56);
static_assert(ServerMsg::index_of<ServerMsg::Rankings> == 57);
static_assert(ServerMsg::index_of<ServerMsg::Presence> == 58);
static_assert(ServerMsg::index_of<ServerMsg::RankUp> == 59);
static_assert(ServerMsg::index_of<ServerMsg::LevelUp> == 60);
static_assert(ServerMsg::index_of<ServerMsg::PlayAnimation> == 61);
static_assert(ServerMsg::index_of<ServerMsg::CharacterChanged> == 62);
static_assert(ServerMsg::index_of<ServerMsg::ContentSaved> == 63);
static_assert(ServerMsg::index_of<ServerMsg::ContentRefused> == 64);
static_assert(ServerMsg::index_of<ServerMsg::Records> == 65);
static_assert(ServerMsg::index_of<ServerMsg::QuestGiver> == 66);
static_assert(ServerMsg::index_of<ServerMsg::Quests> == 67);
static_assert(ServerMsg::index_of<ServerMsg::Talk> == 68);
static_assert(ServerMsg::index_of<ServerMsg::MonsterSays> == 69);
static_assert(ServerMsg::index_of<ServerMsg::Sign> == 70);
// The last index is 71, which makes 72 variants. An appended message takes 72 and needs its own
// assert here.
static_assert(ServerMsg::index_of<ServerMsg::Durability> == 71);

// The encoding of a message, compiled once in the protocol library.
void codec_write(codec::Writer& w, const ServerMsg& msg);
// Success is reported through the return value, as with the Role reader, so check it before using
// msg.
bool codec_read(codec::Reader& r, ServerMsg& msg);

// The body of one server frame: a batch of messages, applied in order as one unit.
struct ServerFrame {
  // The position in the vector is the order of application, so sorting or merging entries could
  // change the result. A frame with no messages is a valid value.
  std::vector<ServerMsg> messages;
  CODEC_FIELDS(messages)
  bool operator==(const ServerFrame&) const = default;
};

}  // namespace protocol
