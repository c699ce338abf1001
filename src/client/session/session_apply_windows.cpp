// Applying the server messages of my character, items, social windows, staff lists, maps, the
// editor and content.
#include <fmt/format.h>

#include "client/session/applier.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"

namespace client::session::applying {

// My character, items, social windows and staff lists.
void Applier::operator()(M::CharacterSheet& m) {
  // The old sheet has to be compared before it is replaced. Going from level 4 to 5 plays the
  // sound; the first sheet of a session has nothing to compare with and stays silent.
  if (s.sheet && s.sheet->level < m.sheet.level) s.sounds.push_back(audio::Sound::LevelUp);
  if (s.my_id) {
    // Copies HP to my figure while m.sheet is still whole, since it is moved away below. Without a
    // figure yet, spawn_players takes the values from the stored sheet.
    if (Character* c = character(player(*s.my_id))) c->health = {m.sheet.hp, m.sheet.max_hp};
  }
  s.sheet = std::move(m.sheet);
}

void Applier::operator()(M::Inventory& m) {
  s.inventory = Inventory{std::move(m.bag), std::move(m.worn), std::move(m.bank)};
}

void Applier::operator()(M::Spells& m) { s.spells = std::move(m.spells); }

void Applier::operator()(M::Hotbar& m) { s.hotbar = std::move(m.slots); }

void Applier::operator()(M::Cooldown& m) {
  auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(m.millis));
  // Keeps the end and the full length, so the share still to wait can be worked out later. A
  // message of 3000 ms at time t stores t + 3 s and 3 s; a new message for the same spell replaces
  // the entry.
  s.cooldowns[m.spell] = {s.now() + length, length};
}

void Applier::operator()(M::RunningEffects& m) {
  // One reading of the clock serves the whole list, so effects with equal time left end at the
  // same instant. The message replaces the earlier list and does not add to it.
  Instant at = s.now();
  s.effects.clear();
  for (auto& effect : m.effects) {
    // The end is worked out before the effect is moved into the list.
    auto end = at + std::chrono::milliseconds(effect.ms_left);
    s.effects.emplace_back(std::move(effect), end);
  }
}

void Applier::operator()(M::Shop& m) {
  s.shop = std::move(m.shop);
  s.inventory_open = true;
}

void Applier::operator()(M::ShopClosed&) { s.shop.reset(); }

void Applier::operator()(M::BankOpened&) {
  s.bank_open = true;
  s.inventory_open = true;
}

void Applier::operator()(M::BankClosed&) { s.bank_open = false; }

void Applier::operator()(M::TradeRequest& m) {
  // With this setting on, the refusal is sent at once and no request is stored, so nothing is left
  // to answer.
  if (s.settings.decline_trades) {
    net.send(protocol::ClientMsg::AnswerTrade{false});
    return;
  }
  s.trade_request = std::move(m.from);
}

void Applier::operator()(M::Trade& m) {
  s.trade_request.reset();
  // Opens the bag for the first message of a trade only. Later updates find s.trade set, so a bag
  // the player has closed meanwhile stays closed.
  if (!s.trade) s.inventory_open = true;
  s.trade = std::move(m.trade);
}

void Applier::operator()(M::TradeClosed&) { s.trade.reset(); }

void Applier::operator()(M::PartyInvite& m) { s.party_invite = std::move(m.from); }

// A present pair, even with both strings empty, means the form is open; name and tag start blank.
void Applier::operator()(M::GuildCharter&) { s.guild_form = std::pair<std::string, std::string>{}; }

void Applier::operator()(M::GuildInvite& m) { s.guild_invite = {std::move(m.from), std::move(m.guild)}; }

void Applier::operator()(M::Guild& m) {
  // Having a guild ends the founding form. A message without a guild leaves a half-filled form as
  // it is.
  if (m.guild) s.guild_form.reset();
  s.guild = std::move(m.guild);
}

void Applier::operator()(M::Party& m) { s.party = std::move(m.members); }

void Applier::operator()(M::SystemLine& m) {
  push_line(s, {std::move(m.text), std::nullopt, chat::system_kind(m.kind)});
}

void Applier::operator()(M::Chat& m) { push_line(s, chat::chat_line(m.kind, m.name, m.text)); }

void Applier::operator()(M::StaffLists& m) { s.staff.set_lists(std::move(m.players), std::move(m.maps)); }

void Applier::operator()(M::Bans& m) { s.staff.set_bans(std::move(m.bans)); }

void Applier::operator()(M::AppearanceOrb& m) { s.look_offer = {std::move(m.looks), 0}; }

void Applier::operator()(M::Rankings& m) { s.rankings.arrived(std::move(m.rankings)); }

void Applier::operator()(M::Presence& m) {
  push_line(s, chat::presence_line(local_clock(s.utc_offset), m.name, m.level, m.class_name,
                                   m.title, m.colour, m.entered));
}

void Applier::operator()(M::RankUp& m) { push_line(s, chat::rank_up_line(m.name, m.rank, m.colour)); }

void Applier::operator()(M::QuestGiver& m) { s.quest_giver = {std::move(m.npc), std::move(m.quests)}; }

void Applier::operator()(M::Quests& m) { s.quests = std::move(m.quests); }

void Applier::operator()(M::Talk& m) { s.sign = sign::OpenSign{std::move(m.speaker), std::move(m.text), {}}; }

void Applier::operator()(M::Sign& m) { s.sign = sign::OpenSign{"Sign", std::move(m.text), {}}; }

void Applier::operator()(M::Durability& m) {
  if (!s.inventory) return;
  // Changes the first worn entry with this slot and stops. An item that has no durability is left
  // without one, and without an inventory the message is dropped.
  for (auto& [slot, item] : s.inventory->worn) {
    if (slot != m.slot) continue;
    if (item.durability) item.durability->current = m.durability;
    return;
  }
}

// Maps, the editor and content.
void Applier::operator()(M::MapGroups& m) {
  // Stored first, because give_editor_lists reads the groups from the session to decide which maps
  // may be edited.
  s.map_groups = std::move(m.groups);
  give_editor_lists(commands, s);
}

void Applier::operator()(M::EditsRefused& m) {
  // The chat line is formatted before the reason is moved into the draft below.
  push_line(s, {fmt::format("Map edits not sent: {}", m.reason), std::nullopt,
                chat::LineKind::Notice});
  draft.server_refused(std::move(m.reason));
}

void Applier::operator()(M::EditorLists& m) {
  // The lists must be in the session before the next call, which reads them there and would
  // otherwise use the old ones or do nothing.
  s.editor_lists = std::move(*m.lists);
  give_editor_lists(commands, s);
  net.send(protocol::ClientMsg::RequestRecords{});
}

void Applier::operator()(M::ContentSaved& m) {
  editor_plugin::item_editor::ContentReply reply;
  // The kind crosses between the two types by its number, so both must keep the same numbering.
  reply.value = editor_plugin::item_editor::ContentReply::Saved{
      game_core::content_edit::ContentKind(std::uint8_t(m.kind)),
      game_core::content_edit::ContentId{m.id.bytes}, m.revision};
  commands.insert_resource(std::move(reply));
}

void Applier::operator()(M::ContentRefused& m) {
  editor_plugin::item_editor::ContentReply reply;
  reply.value = editor_plugin::item_editor::ContentReply::Refused{std::move(m.reason)};
  commands.insert_resource(std::move(reply));
}

// Applies accepted edits either to the open draft, which is told whether they are mine, or
// straight to the shown map. Then it brings the music, the cached copy and the known revision into
// line with the result.
void Applier::operator()(M::MapEdited& m) {
  bool mine = is_me(m.editor);
  if (draft.base) {
    draft.server_edited(m.edits, mine);
    // Tested again because server_edited may change the draft; the redraw is wanted only if a base
    // is still there.
    if (draft.base) editor_plugin::tools::redraw_draft(commands, assets, shown, draft);
  } else {
    for (const auto& edit : m.edits) editor_plugin::tools::show_edit(commands, shown, edit);
  }
  // A batch can hold several settings edits; the last one decides the music, as if they had been
  // applied in turn.
  const game_core::map_edit::MapEdit::Settings* last_settings = nullptr;
  for (const auto& edit : m.edits)
    if (auto* settings = edit.get_if<game_core::map_edit::MapEdit::Settings>()) last_settings = settings;
  if (last_settings) s.map_music = last_settings->settings->music;
  // With a draft open its base is what gets cached, otherwise the shown map. If neither exists, or
  // the tile sheet is absent, the cache is left alone.
  const game_core::map::Map* map = draft.base ? &*draft.base : shown.map ? &*shown.map : nullptr;
  if (map && shown.tile_sheet) s.map_cache.remember(protocol::MapPackage{*map, *shown.tile_sheet});
  // Keeps the revision in step with the edits: entering at revision A and receiving edits with
  // revision B leaves B here.
  if (s.current_map) s.current_map->second = m.revision;
}

void Applier::operator()(M::Records& m) {
  namespace ie = editor_plugin::item_editor;
  namespace me = editor_plugin::monster_editor;
  namespace se = editor_plugin::shop_editor;
  const auto& r = m.records;
  // Each catalogue is either rebuilt in full or removed, so one left from an earlier message does
  // not outlive the right to edit. The three rights are tested separately.
  if (r.may_edit_shops) {
    se::ShopCatalogue cat;
    for (const auto& [id, shop, revision] : r.shops) cat.shops.insert_or_assign(id, std::pair{shop, revision});
    // Items are listed for choosing even when the item records themselves may not be edited; this
    // holds for the monster catalogue too.
    for (const auto& [id, item, revision] : r.items)
      cat.items.push_back({item.name, id, item.retired, item.stacks()});
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<se::ShopCatalogue>();
  }
  if (r.may_edit_npcs) {
    me::MonsterCatalogue cat;
    for (const auto& [id, npc, revision] : r.npcs) cat.npcs.insert_or_assign(id, std::pair{npc, revision});
    for (const auto& [id, item, revision] : r.items) cat.items.emplace_back(id, item.name, item.retired);
    for (const auto& [id, shop, revision] : r.shops) cat.shops.emplace_back(id, shop.name);
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<me::MonsterCatalogue>();
  }
  if (r.may_edit_items) {
    ie::ItemCatalogue cat;
    // Each item is kept with its revision, and if an id came twice the later record would win. The
    // records are const here, so they are copied and remain usable for the other catalogues.
    for (const auto& [id, item, revision] : r.items) cat.items.insert_or_assign(id, std::pair{item, revision});
    cat.classes = r.classes;
    cat.spells = r.spells;
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<ie::ItemCatalogue>();
  }
}

}  // namespace client::session::applying
