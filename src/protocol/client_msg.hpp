/*
 * Defines one small struct per message and gathers them in ClientMsg, a tagged value that holds
 * one of them at a time. CODEC_FIELDS in a struct fixes which fields travel and in what order, and
 * the list in ClientMsg fixes the index that identifies the struct on the wire. The assertions
 * after it pin those indices at compile time. A new message therefore needs a struct, an alias, a
 * place at the end of the list and an assertion, and both ends must agree on all of it.
 */
#pragma once
// Every message the client sends; each travels alone in one client frame. On the wire a
// message is its variant index (always one byte) and then its fields in order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/content_edit.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/map_edit.hpp"
#include "game_core/stats.hpp"
#include "game_core/tile.hpp"
#include "protocol/frame.hpp"
#include "protocol/tagged.hpp"
#include "protocol/who.hpp"

namespace protocol {

namespace alt::hotbar_source {
// Has the same single field as Item below, so on the wire only the HotbarSource index tells a
// spell-book slot from an inventory slot.
struct Spell {
  std::uint16_t slot = 0;  // spell-book slot
  CODEC_FIELDS(slot)
  bool operator==(const Spell&) const = default;
};
struct Item {
  std::uint16_t slot = 0;  // inventory slot
  CODEC_FIELDS(slot)
  bool operator==(const Item&) const = default;
};
}  // namespace alt::hotbar_source

// What a hotbar slot should hold.
struct HotbarSource {
  using Spell = alt::hotbar_source::Spell;
  using Item = alt::hotbar_source::Item;
  // The order of this list gives the indices, Spell 0 and Item 1. Swapping them would turn spells
  // into items for a peer built with the old order.
  PROTOCOL_TAGGED(HotbarSource, Spell, Item)
};
static_assert(HotbarSource::index_of<HotbarSource::Spell> == 0);
static_assert(HotbarSource::index_of<HotbarSource::Item> == 1);

namespace alt::client_msg {
struct Hello {
  // Starts as this build's version, so a default Hello announces it without further setup. Reading
  // a Hello replaces it with the sender's number.
  std::uint16_t protocol = kProtocolVersion;
  CODEC_FIELDS(protocol)
  bool operator==(const Hello&) const = default;
};
// Has the same fields in the same order as LogIn, so the two encode alike apart from the index.
struct MakeAccount {
  std::string login_name;
  std::string password;
  bool remember = false;
  // Both leading fields are strings, so exchanging them here would still compile but would send
  // the password as the name.
  CODEC_FIELDS(login_name, password, remember)
  bool operator==(const MakeAccount&) const = default;
};
struct LogIn {
  std::string login_name;
  std::string password;
  bool remember = false;
  CODEC_FIELDS(login_name, password, remember)
  bool operator==(const LogIn&) const = default;
};
// Stands in for a name and password with a single run of raw bytes. The type sets no length for
// it.
struct SavedLogIn {
  std::vector<std::uint8_t> token;
  CODEC_FIELDS(token)
  bool operator==(const SavedLogIn&) const = default;
};
struct MakeCharacter {
  std::string name;
  // A typed id rather than a plain number, as in ClassInfo::id, which keeps it from being mixed up
  // with look.
  game_core::ids::ClassId class_id;
  std::uint16_t look = 0;
  CODEC_FIELDS(name, class_id, look)
  bool operator==(const MakeCharacter&) const = default;
};
// Gives an existing character a new name; CharacterSummary::name_flagged marks the ones that need
// it before they can be played.
struct ChooseName {
  // The same signed 64-bit type as CharacterSummary::id, so an id from the server goes back
  // unchanged.
  std::int64_t character = 0;
  std::string name;
  CODEC_FIELDS(character, name)
  bool operator==(const ChooseName&) const = default;
};
struct PlayCharacter {
  std::int64_t character = 0;
  CODEC_FIELDS(character)
  bool operator==(const PlayCharacter&) const = default;
};
struct LogOut {
  // An absent token and a present but empty one are different values, and they encode differently.
  std::optional<std::vector<std::uint8_t>> token;
  CODEC_FIELDS(token)
  bool operator==(const LogOut&) const = default;
};
// With no fields, the message is just its index on the wire. The other empty structs below work
// the same way.
struct LeaveGame {
  CODEC_FIELDS()
  bool operator==(const LeaveGame&) const = default;
};
struct Step {
  // The braces give a default-constructed Step a definite direction instead of an indeterminate
  // one.
  game_core::movement::Direction direction{};
  bool run = false;
  CODEC_FIELDS(direction, run)
  bool operator==(const Step&) const = default;
};
struct Chat {
  std::string text;
  CODEC_FIELDS(text)
  bool operator==(const Chat&) const = default;
};
// Like Step but without the run flag; the index separates the two.
struct Turn {
  game_core::movement::Direction direction{};
  CODEC_FIELDS(direction)
  bool operator==(const Turn&) const = default;
};
// Names no target and no direction, so the receiver has to take them from what it already knows.
struct Attack {
  CODEC_FIELDS()
  bool operator==(const Attack&) const = default;
};
// Carries a stat but no amount, so one message cannot ask for more than one point.
struct SpendStatPoint {
  game_core::stats::Stat stat{};
  CODEC_FIELDS(stat)
  bool operator==(const SpendStatPoint&) const = default;
};
// Both slots have the same type, so reversing them compiles and silently moves the other way.
// There is no count to ask for part of a stack.
struct MoveItem {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  CODEC_FIELDS(from, to)
  bool operator==(const MoveItem&) const = default;
};
struct Wear {
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const Wear&) const = default;
};
struct DropItem {
  std::uint16_t slot = 0;
  // Starts at 0, so the sender has to fill it in. It is as wide as ItemView::count, so a full
  // stack always fits.
  std::uint32_t count = 0;
  CODEC_FIELDS(slot, count)
  bool operator==(const DropItem&) const = default;
};
// Only the position in the list is sent, not the item or its price. It therefore means what the
// sender intended only while both sides hold the same list.
struct Buy {
  std::uint16_t entry = 0;
  CODEC_FIELDS(entry)
  bool operator==(const Buy&) const = default;
};
// Has no count, unlike DropItem and Deposit.
struct SellOne {
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const SellOne&) const = default;
};
struct CloseShop {
  CODEC_FIELDS()
  bool operator==(const CloseShop&) const = default;
};
struct Deposit {
  std::uint16_t slot = 0;
  std::uint32_t count = 0;
  CODEC_FIELDS(slot, count)
  bool operator==(const Deposit&) const = default;
};
// Mirrors Deposit field for field; the direction of the transfer lies in the message type alone.
struct Withdraw {
  std::uint16_t slot = 0;
  std::uint32_t count = 0;
  CODEC_FIELDS(slot, count)
  bool operator==(const Withdraw&) const = default;
};
// The same shape as MoveItem, kept as its own type so that the index says which set of slots is
// meant.
struct MoveInBank {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  CODEC_FIELDS(from, to)
  bool operator==(const MoveInBank&) const = default;
};
struct CloseBank {
  CODEC_FIELDS()
  bool operator==(const CloseBank&) const = default;
};
struct RequestTrade {
  CODEC_FIELDS()
  bool operator==(const RequestTrade&) const = default;
};
struct AnswerTrade {
  // False by default, so an answer nobody filled in declines. The join flags of the party and
  // guild answers start the same way.
  bool accept = false;
  CODEC_FIELDS(accept)
  bool operator==(const AnswerTrade&) const = default;
};
// Does not say which invitation it answers, so the receiver must remember the one it is waiting
// on.
struct AnswerParty {
  bool join = false;
  CODEC_FIELDS(join)
  bool operator==(const AnswerParty&) const = default;
};
struct FoundGuild {
  std::string name;
  std::string tag;
  // Name and tag are both strings, so only their order here tells them apart on the wire.
  CODEC_FIELDS(name, tag)
  bool operator==(const FoundGuild&) const = default;
};
struct AnswerGuild {
  bool join = false;
  CODEC_FIELDS(join)
  bool operator==(const AnswerGuild&) const = default;
};
struct Offer {
  std::uint16_t slot = 0;
  std::uint32_t count = 0;
  CODEC_FIELDS(slot, count)
  bool operator==(const Offer&) const = default;
};
// Refers to an entry and takes no count, whereas Offer gives a slot and an amount.
struct TakeBack {
  std::uint16_t entry = 0;
  CODEC_FIELDS(entry)
  bool operator==(const TakeBack&) const = default;
};
struct AcceptTrade {
  CODEC_FIELDS()
  bool operator==(const AcceptTrade&) const = default;
};
struct CancelTrade {
  CODEC_FIELDS()
  bool operator==(const CancelTrade&) const = default;
};
struct UseItem {
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const UseItem&) const = default;
};
struct Interact {
  CODEC_FIELDS()
  bool operator==(const Interact&) const = default;
};
// Names the worn place by its own enum, where Wear gives a numeric slot.
struct TakeOff {
  game_core::item::WornSlot slot{};
  CODEC_FIELDS(slot)
  bool operator==(const TakeOff&) const = default;
};
struct ForgetSpell {
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const ForgetSpell&) const = default;
};
struct SetTarget {
  // Optional so that having no target can be sent as well as having one.
  std::optional<Who> target;
  CODEC_FIELDS(target)
  bool operator==(const SetTarget&) const = default;
};
// Carries only the slot; the target is not repeated here, as SetTarget sends it separately.
struct CastSpell {
  std::uint16_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const CastSpell&) const = default;
};
struct SetHotbar {
  // One byte is plenty for slots 0 to 11, but it can hold up to 255, so the type alone does not
  // keep the range.
  std::uint8_t slot = 0;
  // An absent source describes a slot that should hold nothing.
  std::optional<HotbarSource> source;
  CODEC_FIELDS(slot, source)
  bool operator==(const SetHotbar&) const = default;
};
struct UseHotbar {
  std::uint8_t slot = 0;
  CODEC_FIELDS(slot)
  bool operator==(const UseHotbar&) const = default;
};
struct CancelCast {
  CODEC_FIELDS()
  bool operator==(const CancelCast&) const = default;
};
struct RequestStaffLists {
  CODEC_FIELDS()
  bool operator==(const RequestStaffLists&) const = default;
};
struct RequestMap {
  game_core::ids::MapId map;
  CODEC_FIELDS(map)
  bool operator==(const RequestMap&) const = default;
};
struct EditMap {
  // Several edits travel in one message, and the vector keeps their order.
  std::vector<game_core::map_edit::MapEdit> edits;
  CODEC_FIELDS(edits)
  bool operator==(const EditMap&) const = default;
};
struct ChooseLook {
  std::uint16_t look = 0;
  CODEC_FIELDS(look)
  bool operator==(const ChooseLook&) const = default;
};
struct RequestRankings {
  // Picks the class by name rather than by ClassId, and absence is distinct from an empty name.
  std::optional<std::string> class_name;
  CODEC_FIELDS(class_name)
  bool operator==(const RequestRankings&) const = default;
};
struct MakeMap {
  std::string name;
  // Width goes before height. They share a type, so exchanging them would compile and turn the map
  // on its side.
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  CODEC_FIELDS(name, width, height)
  bool operator==(const MakeMap&) const = default;
};
struct ContentEdit {
  // The full namespace is needed: inside this struct the bare name ContentEdit means the struct
  // itself.
  game_core::content_edit::ContentEdit edit;
  CODEC_FIELDS(edit)
  bool operator==(const ContentEdit&) const = default;
};
struct RequestRecords {
  CODEC_FIELDS()
  bool operator==(const RequestRecords&) const = default;
};
// Repairs the one item at the given place; RepairAllWorn needs no place and so has no fields.
struct RepairItem {
  game_core::item::ItemPlace place{};
  CODEC_FIELDS(place)
  bool operator==(const RepairItem&) const = default;
};
struct RepairAllWorn {
  CODEC_FIELDS()
  bool operator==(const RepairAllWorn&) const = default;
};
// Shares its single QuestId field with HandInQuest and AbandonQuest, so the index alone decides
// what happens to the quest.
struct AcceptQuest {
  game_core::ids::QuestId quest;
  CODEC_FIELDS(quest)
  bool operator==(const AcceptQuest&) const = default;
};
struct HandInQuest {
  game_core::ids::QuestId quest;
  CODEC_FIELDS(quest)
  bool operator==(const HandInQuest&) const = default;
};
struct AbandonQuest {
  game_core::ids::QuestId quest;
  CODEC_FIELDS(quest)
  bool operator==(const AbandonQuest&) const = default;
};
}  // namespace alt::client_msg

// Character ids are the server's signed ids; slots and entries index the lists the server
// last sent; hotbar slots are 0 to 11.
struct ClientMsg {
  using Hello = alt::client_msg::Hello;
  using MakeAccount = alt::client_msg::MakeAccount;
  using LogIn = alt::client_msg::LogIn;
  using SavedLogIn = alt::client_msg::SavedLogIn;
  using MakeCharacter = alt::client_msg::MakeCharacter;
  using ChooseName = alt::client_msg::ChooseName;
  using PlayCharacter = alt::client_msg::PlayCharacter;
  using LogOut = alt::client_msg::LogOut;
  using LeaveGame = alt::client_msg::LeaveGame;
  using Step = alt::client_msg::Step;
  using Chat = alt::client_msg::Chat;
  using Turn = alt::client_msg::Turn;
  using Attack = alt::client_msg::Attack;
  using SpendStatPoint = alt::client_msg::SpendStatPoint;
  using MoveItem = alt::client_msg::MoveItem;
  using Wear = alt::client_msg::Wear;
  using DropItem = alt::client_msg::DropItem;
  using Buy = alt::client_msg::Buy;
  using SellOne = alt::client_msg::SellOne;
  using CloseShop = alt::client_msg::CloseShop;
  using Deposit = alt::client_msg::Deposit;
  using Withdraw = alt::client_msg::Withdraw;
  using MoveInBank = alt::client_msg::MoveInBank;
  using CloseBank = alt::client_msg::CloseBank;
  using RequestTrade = alt::client_msg::RequestTrade;
  using AnswerTrade = alt::client_msg::AnswerTrade;
  using AnswerParty = alt::client_msg::AnswerParty;
  using FoundGuild = alt::client_msg::FoundGuild;
  using AnswerGuild = alt::client_msg::AnswerGuild;
  using Offer = alt::client_msg::Offer;
  using TakeBack = alt::client_msg::TakeBack;
  using AcceptTrade = alt::client_msg::AcceptTrade;
  using CancelTrade = alt::client_msg::CancelTrade;
  using UseItem = alt::client_msg::UseItem;
  using Interact = alt::client_msg::Interact;
  using TakeOff = alt::client_msg::TakeOff;
  using ForgetSpell = alt::client_msg::ForgetSpell;
  using SetTarget = alt::client_msg::SetTarget;
  using CastSpell = alt::client_msg::CastSpell;
  using SetHotbar = alt::client_msg::SetHotbar;
  using UseHotbar = alt::client_msg::UseHotbar;
  using CancelCast = alt::client_msg::CancelCast;
  using RequestStaffLists = alt::client_msg::RequestStaffLists;
  using RequestMap = alt::client_msg::RequestMap;
  using EditMap = alt::client_msg::EditMap;
  using ChooseLook = alt::client_msg::ChooseLook;
  using RequestRankings = alt::client_msg::RequestRankings;
  using MakeMap = alt::client_msg::MakeMap;
  using ContentEdit = alt::client_msg::ContentEdit;
  using RequestRecords = alt::client_msg::RequestRecords;
  using RepairItem = alt::client_msg::RepairItem;
  using RepairAllWorn = alt::client_msg::RepairAllWorn;
  using AcceptQuest = alt::client_msg::AcceptQuest;
  using HandInQuest = alt::client_msg::HandInQuest;
  using AbandonQuest = alt::client_msg::AbandonQuest;
  // Position in this list is the wire index. Append new messages at the end: putting one before
  // Step, for example, would move Step from 9 to 10 and shift everything after it, so peers built
  // with the old list would misread them.
  PROTOCOL_TAGGED_LARGE(ClientMsg, Hello, MakeAccount, LogIn, SavedLogIn, MakeCharacter, ChooseName,
                 PlayCharacter, LogOut, LeaveGame, Step, Chat, Turn, Attack, SpendStatPoint,
                 MoveItem, Wear, DropItem, Buy, SellOne, CloseShop, Deposit, Withdraw, MoveInBank,
                 CloseBank, RequestTrade, AnswerTrade, AnswerParty, FoundGuild, AnswerGuild, Offer,
                 TakeBack, AcceptTrade, CancelTrade, UseItem, Interact, TakeOff, ForgetSpell,
                 SetTarget, CastSpell, SetHotbar, UseHotbar, CancelCast, RequestStaffLists,
                 RequestMap, EditMap, ChooseLook, RequestRankings, MakeMap, ContentEdit,
                 RequestRecords, RepairItem, RepairAllWorn, AcceptQuest, HandInQuest, AbandonQuest)
};
// These assertions stop the build if the list is reordered or something is inserted. A failure
// here means the wire format has changed, so restoring the order is usually right, not editing the
// number.
static_assert(ClientMsg::index_of<ClientMsg::Hello> == 0);
static_assert(ClientMsg::index_of<ClientMsg::MakeAccount> == 1);
static_assert(ClientMsg::index_of<ClientMsg::LogIn> == 2);
static_assert(ClientMsg::index_of<ClientMsg::SavedLogIn> == 3);
static_assert(ClientMsg::index_of<ClientMsg::MakeCharacter> == 4);
static_assert(ClientMsg::index_of<ClientMsg::ChooseName> == 5);
static_assert(ClientMsg::index_of<ClientMsg::PlayCharacter> == 6);
static_assert(ClientMsg::index_of<ClientMsg::LogOut> == 7);
static_assert(ClientMsg::index_of<ClientMsg::LeaveGame> == 8);
static_assert(ClientMsg::index_of<ClientMsg::Step> == 9);
static_assert(ClientMsg::index_of<ClientMsg::Chat> == 10);
static_assert(ClientMsg::index_of<ClientMsg::Turn> == 11);
static_assert(ClientMsg::index_of<ClientMsg::Attack> == 12);
static_assert(ClientMsg::index_of<ClientMsg::SpendStatPoint> == 13);
static_assert(ClientMsg::index_of<ClientMsg::MoveItem> == 14);
static_assert(ClientMsg::index_of<ClientMsg::Wear> == 15);
static_assert(ClientMsg::index_of<ClientMsg::DropItem> == 16);
static_assert(ClientMsg::index_of<ClientMsg::Buy> == 17);
static_assert(ClientMsg::index_of<ClientMsg::SellOne> == 18);
static_assert(ClientMsg::index_of<ClientMsg::CloseShop> == 19);
static_assert(ClientMsg::index_of<ClientMsg::Deposit> == 20);
static_assert(ClientMsg::index_of<ClientMsg::Withdraw> == 21);
static_assert(ClientMsg::index_of<ClientMsg::MoveInBank> == 22);
static_assert(ClientMsg::index_of<ClientMsg::CloseBank> == 23);
static_assert(ClientMsg::index_of<ClientMsg::RequestTrade> == 24);
static_assert(ClientMsg::index_of<ClientMsg::AnswerTrade> == 25);
static_assert(ClientMsg::index_of<ClientMsg::AnswerParty> == 26);
static_assert(ClientMsg::index_of<ClientMsg::FoundGuild> == 27);
static_assert(ClientMsg::index_of<ClientMsg::AnswerGuild> == 28);
static_assert(ClientMsg::index_of<ClientMsg::Offer> == 29);
static_assert(ClientMsg::index_of<ClientMsg::TakeBack> == 30);
static_assert(ClientMsg::index_of<ClientMsg::AcceptTrade> == 31);
static_assert(ClientMsg::index_of<ClientMsg::CancelTrade> == 32);
static_assert(ClientMsg::index_of<ClientMsg::UseItem> == 33);
static_assert(ClientMsg::index_of<ClientMsg::Interact> == 34);
static_assert(ClientMsg::index_of<ClientMsg::TakeOff> == 35);
static_assert(ClientMsg::index_of<ClientMsg::ForgetSpell> == 36);
static_assert(ClientMsg::index_of<ClientMsg::SetTarget> == 37);
static_assert(ClientMsg::index_of<ClientMsg::CastSpell> == 38);
static_assert(ClientMsg::index_of<ClientMsg::SetHotbar> == 39);
static_assert(ClientMsg::index_of<ClientMsg::UseHotbar> == 40);
static_assert(ClientMsg::index_of<ClientMsg::CancelCast> == 41);
static_assert(ClientMsg::index_of<ClientMsg::RequestStaffLists> == 42);
static_assert(ClientMsg::index_of<ClientMsg::RequestMap> == 43);
static_assert(ClientMsg::index_of<ClientMsg::EditMap> == 44);
static_assert(ClientMsg::index_of<ClientMsg::ChooseLook> == 45);
static_assert(ClientMsg::index_of<ClientMsg::RequestRankings> == 46);
static_assert(ClientMsg::index_of<ClientMsg::MakeMap> == 47);
static_assert(ClientMsg::index_of<ClientMsg::ContentEdit> == 48);
static_assert(ClientMsg::index_of<ClientMsg::RequestRecords> == 49);
static_assert(ClientMsg::index_of<ClientMsg::RepairItem> == 50);
static_assert(ClientMsg::index_of<ClientMsg::RepairAllWorn> == 51);
static_assert(ClientMsg::index_of<ClientMsg::AcceptQuest> == 52);
static_assert(ClientMsg::index_of<ClientMsg::HandInQuest> == 53);
// The highest index in use; the next message appended takes 55.
static_assert(ClientMsg::index_of<ClientMsg::AbandonQuest> == 54);

// The encoding of a message and its length in bytes, compiled once in the protocol library.
void codec_write(codec::Writer& w, const ClientMsg& msg);
// Fills in msg from the reader and reports the outcome as a bool, which has to be checked before
// msg is used.
bool codec_read(codec::Reader& r, ClientMsg& msg);
// Counts the index as well as the fields, so it covers the whole encoded message.
std::size_t codec_size(const ClientMsg& msg);

}  // namespace protocol
