// Items, the shop and the bank: the inventory, wearing and taking off, using, dropping and picking
// up, buying, selling and repairing, depositing and withdrawing.

#include <algorithm>
#include <limits>
#include <utility>

#include "play.hpp"

namespace game_server {

namespace {

using game_core::item::ItemPlace;
using game_core::item::WornSlot;
using Slots = std::vector<std::optional<protocol::ItemView>>;

// Counts of 0 and 1 show the bare name; from 2 up the number goes in front, so a stack of 3 reads
// as "3 " followed by the name.
std::string named(const protocol::ItemView& item, std::uint32_t count) {
  return count >= 2 ? std::to_string(count) + " " + item.name : item.name;
}

// The slot at `slot` when it holds an item.
protocol::ItemView* at(Slots& slots, std::uint16_t slot) {
  // The range check comes first because slot numbers arrive straight from client messages; a
  // number past the end gives the same null as an empty slot. The pointer reaches into the list,
  // so it must not be used once that slot is reset.
  return slot < slots.size() && slots[slot] ? &*slots[slot] : nullptr;
}

// Puts `item` onto a stack of the same name (items that wear never stack) or into the first
// free slot; false when there is none.
bool into(Slots& slots, const protocol::ItemView& item) {
  // Merging is all or nothing. The limit is tested by subtraction so that the test itself can't
  // overflow: with 4294967290 in the slot and 10 arriving, 4294967295 - 10 = 4294967285 is less
  // than what lies there, so this stack is passed over and the search goes on.
  if (!item.durability) {
    for (auto& s : slots) {
      if (s && s->name == item.name && !s->durability && s->count <= std::numeric_limits<std::uint32_t>::max() - item.count) {
        s->count += item.count;
        return true;
      }
    }
  }
  // Reached by items with durability and by stacks that found no partner. The list never grows
  // here, so its size is the capacity.
  for (auto& s : slots) {
    if (!s) {
      s = item;
      return true;
    }
  }
  return false;
}

// Moves a stack to another slot of the same list: onto an empty slot, onto a stack of the same
// name (merged), or in exchange for what lies there.
void move_within(Slots& slots, std::uint16_t from, std::uint16_t to) {
  // Moving a slot onto itself has to stop here, or the merge below would double the count and then
  // empty the slot.
  if (from == to || !at(slots, from) || to >= slots.size()) return;
  auto& a = slots[from];
  auto& b = slots[to];
  if (b && b->name == a->name && !a->durability && !b->durability &&
      b->count <= std::numeric_limits<std::uint32_t>::max() - a->count) {
    // The total was checked to fit. If it would not, or if either item has durability, the two
    // slots change places instead.
    b->count += a->count;
    a.reset();
  } else {
    // This also covers an empty target: the swap moves the stack over and leaves the old slot
    // empty.
    std::swap(a, b);
  }
}

// Takes up to `count` items (at least one) off the stack in `slot`; nothing when it is empty.
std::optional<protocol::ItemView> split(Slots& slots, std::uint16_t slot, std::uint32_t count) {
  protocol::ItemView* stack = at(slots, slot);
  if (!stack || count == 0) return std::nullopt;
  protocol::ItemView part = *stack;
  // Asking for more than there is takes the whole stack: 10 requested from 4 gives 4.
  part.count = std::min(count, stack->count);
  stack->count -= part.count;
  // A used-up stack frees its slot at once, so no slot is left holding an item with a count of
  // zero. The returned part is a copy and outlives the reset.
  if (stack->count == 0) slots[slot].reset();
  return part;
}

// Adds up the bonuses of everything worn from scratch, so no running total has to be kept in step
// when items change. Items whose name has no known kind add nothing.
game_core::stats::Stats worn_bonus(const Belongings& b) {
  game_core::stats::Stats sum;
  for (const auto& [slot, item] : b.worn) {
    const world::ItemKind* kind = world::item_kind(item.name);
    if (!kind) continue;
    sum.strength = static_cast<std::uint16_t>(sum.strength + kind->bonus.strength);
    sum.endurance = static_cast<std::uint16_t>(sum.endurance + kind->bonus.endurance);
    sum.intelligence = static_cast<std::uint16_t>(sum.intelligence + kind->bonus.intelligence);
    sum.agility = static_cast<std::uint16_t>(sum.agility + kind->bonus.agility);
    sum.willpower = static_cast<std::uint16_t>(sum.willpower + kind->bonus.willpower);
  }
  return sum;
}

// After a change of what is worn: the sheet with the items' bonus, and the inventory.
void worn_changed(Game& game, Client& client) {
  // The bonus must be recomputed before the sheet is sent, since the sheet message carries it.
  // Callers come here only after the worn list has really changed.
  Character& c = *client.playing;
  c.sheet.item_stats = worn_bonus(c.belongings);
  game.send(client, inventory_of(c));
  game.send(client, ServerMsg::CharacterSheet{c.sheet});
}

// Puts on the item from a bag slot. Which body slot it takes comes from its kind, not from the
// client. The swap needs no free bag space, so a full bag can't stop it.
void wear(Game& game, Client& client, std::uint16_t slot) {
  Belongings& b = client.playing->belongings;
  protocol::ItemView* item = at(b.bag, slot);
  if (!item) return;
  const world::ItemKind* kind = world::item_kind(item->name);
  if (!kind || !kind->worn) return line(game, client, "You can't wear " + item->name + ".");
  // Copied before the slot is cleared, because the item pointer refers into that slot.
  protocol::ItemView wearing = *item;
  b.bag[slot].reset();
  auto worn = std::find_if(b.worn.begin(), b.worn.end(), [&](const auto& w) { return w.first == *kind->worn; });
  if (worn != b.worn.end()) {
    b.bag[slot] = std::move(worn->second);  // what was worn there takes the freed slot
    worn->second = std::move(wearing);
  } else {
    b.worn.emplace_back(*kind->worn, std::move(wearing));
  }
  worn_changed(game, client);
}

// Takes a worn item back into the bag. It is copied into the bag first and erased from the worn
// list only when that worked, so with a full bag it simply stays on.
void take_off(Game& game, Client& client, WornSlot slot) {
  Belongings& b = client.playing->belongings;
  auto worn = std::find_if(b.worn.begin(), b.worn.end(), [&](const auto& w) { return w.first == slot; });
  if (worn == b.worn.end()) return;
  if (!into(b.bag, worn->second)) return line(game, client, "Your bag is full.");
  b.worn.erase(worn);
  worn_changed(game, client);
}

// What using does depends on the kind, tested in this order: a charter answers with its own
// message and isn't used up, something wearable is put on, something that heals is consumed, and
// the rest does nothing.
void use(Game& game, Client& client, std::uint16_t slot) {
  Character& c = *client.playing;
  protocol::ItemView* item = at(c.belongings.bag, slot);
  if (!item) return;
  const world::ItemKind* kind = world::item_kind(item->name);
  if (kind && kind->charter) return game.send(client, ServerMsg::GuildCharter{});
  if (kind && kind->worn) return wear(game, client, slot);
  if (!kind || kind->heals == 0) return line(game, client, "Nothing happens.");
  // Kept for the closing line, as taking the last one off the stack resets the slot that the item
  // pointer refers to.
  const std::string name = item->name;
  split(c.belongings.bag, slot, 1);
  // Heals no further than the maximum: at 90 of 100 with an item that heals 30, this gives 10. The
  // inner minimum keeps the unsigned subtraction from wrapping if hp is ever above the maximum. At
  // full health the result is 0, and the item is still used up.
  const std::uint32_t healed = std::min(kind->heals, c.sheet.max_hp - std::min(c.sheet.hp, c.sheet.max_hp));
  c.sheet.hp += healed;
  game.send(client, inventory_of(c));
  game.send(client, ServerMsg::CharacterSheet{c.sheet});
  game.to_map(c.map, ServerMsg::VitalChanged{protocol::Who::player(client.player), game_core::effect::Vital::HP,
                                             static_cast<std::int64_t>(healed), protocol::EffectKind::Heal,
                                             protocol::Health{c.sheet.hp, c.sheet.max_hp}});
  line(game, client, "You use the " + name + ".");
}

// The count is capped by the split, so a request larger than the stack drops all of it. An empty
// slot or a count of zero ends here without any message.
void drop(Game& game, Client& client, std::uint16_t slot, std::uint32_t count) {
  Character& c = *client.playing;
  auto part = split(c.belongings.bag, slot, count);
  if (!part) return;
  // Worded before the item is moved out on the next line.
  const std::string what = named(*part, part->count);
  drop_on_ground(game, c.map, c.pos, std::move(*part));
  game.send(client, inventory_of(c));
  line(game, client, "You drop " + what + ".");
}

// Picks up the item on my tile, else the one in front of me; false when there is none.
bool pick_up(Game& game, Client& client) {
  Character& c = *client.playing;
  Place& place = game.place_of(c);
  const auto front = game.front(c);
  // An item under the character's own feet wins over one in front. The tile in front is searched
  // only when nothing lies here and there is such a tile.
  auto lying = std::find_if(place.items.begin(), place.items.end(), [&](const auto& g) { return g.pos == c.pos; });
  if (lying == place.items.end() && front) {
    lying = std::find_if(place.items.begin(), place.items.end(), [&](const auto& g) { return g.pos == *front; });
  }
  if (lying == place.items.end()) return false;
  if (!into(c.belongings.bag, lying->item)) {
    line(game, client, "Your bag is full.");
    // A full bag still counts as handled, so the same key press doesn't go on to open a counter.
    return true;
  }
  // The text and the id are taken before the erase, which invalidates the iterator they are read
  // through.
  const std::string what = named(lying->item, lying->item.count);
  const auto id = lying->id;
  place.items.erase(lying);
  game.to_map(c.map, ServerMsg::GroundItemGone{id});
  game.send(client, inventory_of(c));
  line(game, client, "You pick up " + what + ".");
  return true;
}

// ---- the shop

std::uint32_t sale_price(const protocol::ItemView& item, std::uint32_t percent) {
  const world::ItemKind* kind = world::item_kind(item.name);
  if (!kind) return 0;
  // The product is formed in 64 bits so that a high price can't overflow before the division. The
  // division rounds down: a price of 15 at 50 percent brings 7, and a price of 1 brings 0.
  return static_cast<std::uint32_t>(std::uint64_t{kind->price} * percent / 100);
}

// Trades one shop entry for its price. The whole exchange is played out on a copy of the
// belongings, which replaces the real ones only at the end, so a refusal leaves everything as it
// was.
void buy(Game& game, Client& client, std::uint16_t entry) {
  Character& c = *client.playing;
  const auto view = world::shop();
  if (entry >= view.entries.size()) return;
  const auto& offer = view.entries[entry];
  if (count_in_bag(c.belongings, offer.price.name) < offer.price.count) {
    return line(game, client, "You can't afford " + named(offer.item, offer.item.count) + ".");
  }
  Belongings after = c.belongings;
  // Paying comes before receiving, because it may empty a slot that the goods then need: with a
  // full bag and exactly 50 coins in one stack, a price of 50 makes the room.
  take_from_bag(after, offer.price.name, offer.price.count);
  if (!into_bag(after, offer.item)) return line(game, client, "Your bag is full.");
  c.belongings = std::move(after);
  game.send(client, inventory_of(c));
  line(game, client, "You buy " + named(offer.item, offer.item.count) + ".");
}

// Sells a single item off a stack, working on a copy as buying does.
void sell_one(Game& game, Client& client, std::uint16_t slot) {
  Character& c = *client.playing;
  const auto view = world::shop();
  protocol::ItemView* item = at(c.belongings.bag, slot);
  if (!item) return;
  // The currency itself is refused, as it would otherwise be exchanged for itself at the shop's
  // percentage.
  if (item->name == view.currency) return line(game, client, "The shop doesn't buy " + item->name + ".");
  const std::uint32_t price = sale_price(*item, view.buy_percent);
  Belongings after = c.belongings;
  auto sold = split(after.bag, slot, 1);
  // The sold item leaves the copy first, so its slot is free for the money if it was the last of
  // its stack. A price of 0 skips the payment and the item goes for nothing, rather than adding an
  // empty stack of currency.
  if (price > 0 && !into_bag(after, world::item(view.currency, price))) return line(game, client, "Your bag is full.");
  c.belongings = std::move(after);
  game.send(client, inventory_of(c));
  line(game, client, "You sell " + sold->name + " for " + std::to_string(price) + " " + view.currency + ".");
}

// Repairs these items at the shop's prices, all or none.
void repair(Game& game, Client& client, const std::vector<protocol::ItemView*>& items) {
  Character& c = *client.playing;
  const auto view = world::shop();
  std::uint64_t cost = 0;
  // Every item passed in must have durability, as it is read here without a test; both callers
  // make sure through needs_repair. An item without a repair cost adds nothing to the sum.
  for (const auto* item : items) cost += item->durability->repair_cost().value_or(0);
  if (items.empty()) return line(game, client, "Nothing needs repairing.");
  // The sum is kept in 64 bits and must fit 32 before it is narrowed for the payment below.
  // Nothing has been changed up to this point.
  if (cost > std::numeric_limits<std::uint32_t>::max() || count_in_bag(c.belongings, view.currency) < cost) {
    return line(game, client, "You can't afford the repair.");
  }
  for (auto* item : items) item->durability->current = item->durability->max;
  take_from_bag(c.belongings, view.currency, static_cast<std::uint32_t>(cost));
  game.send(client, inventory_of(c));
  line(game, client, "Repaired for " + std::to_string(cost) + " " + view.currency + ".");
}

// Items without durability never need repair, and neither do those already at their maximum.
bool needs_repair(const protocol::ItemView& item) {
  return item.durability && item.durability->current < item.durability->max;
}

// Finds the one item meant, either by the body slot it is worn in or by its bag slot. Any other
// kind of place leaves the pointer null and gets the same answer as an undamaged item.
void repair_item(Game& game, Client& client, const ItemPlace& place) {
  Belongings& b = client.playing->belongings;
  protocol::ItemView* item = nullptr;
  if (const auto* worn = place.get_if<ItemPlace::Worn>()) {
    auto it = std::find_if(b.worn.begin(), b.worn.end(), [&](const auto& w) { return w.first == worn->slot; });
    if (it != b.worn.end()) item = &it->second;
  } else if (const auto* carried = place.get_if<ItemPlace::Inventory>()) {
    item = at(b.bag, carried->slot);
  }
  if (!item || !needs_repair(*item)) return line(game, client, "Nothing needs repairing.");
  repair(game, client, {item});
}

// Gathers pointers into the worn list. They stay valid through the repair, because paying touches
// the bag only. If nothing is damaged the list is empty, and repair answers that itself.
void repair_all_worn(Game& game, Client& client) {
  std::vector<protocol::ItemView*> items;
  for (auto& [slot, item] : client.playing->belongings.worn) {
    if (needs_repair(item)) items.push_back(&item);
  }
  repair(game, client, items);
}

// ---- the bank

// Moves up to `count` items of a stack between the bag and the bank (deposit: bag to bank).
void bank_move(Game& game, Client& client, bool deposit, std::uint16_t slot, std::uint32_t count) {
  Character& c = *client.playing;
  // Split and insert both happen on the copy. If the target has no room for the whole part, the
  // copy is thrown away and the stack stays undivided where it was.
  Belongings after = c.belongings;
  auto part = split(deposit ? after.bag : after.bank, slot, count);
  if (!part) return;
  if (!into(deposit ? after.bank : after.bag, *part)) return line(game, client, deposit ? "Your bank is full." : "Your bag is full.");
  c.belongings = std::move(after);
  game.send(client, inventory_of(c));
}

// The quest giver stands apart from fighting: an attack on her, or choosing her as the target,
// is answered here before combat sees it; false for anything else.
bool spare_people(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  // Fetched on the first call and kept, so later calls compare against that same position and id.
  static const auto giver = world::quest_giver();
  // Positions repeat from map to map, so a tile on another map with the same coordinates must not
  // be taken for hers.
  if (c.map != world::field_id()) return false;
  bool her = false;
  if (msg.is<ClientMsg::Attack>()) {
    // With no tile in front the optional is empty and compares unequal to any position.
    her = game.front(c) == giver.pos;
  } else if (const auto* m = msg.get_if<ClientMsg::SetTarget>(); m && m->target) {
    her = *m->target == protocol::Who::monster(giver.id);
    // The character's target is left alone; sending the current one back undoes a choice the
    // client may already be showing.
    if (her) game.send(client, ServerMsg::TargetChanged{c.fighting.target});
  }
  if (her) line(game, client, giver.name + " won't fight you.");
  return her;
}

// Opens the shop or the bank whose tile is in front of me; false when neither is.
bool open_counter(Game& game, Client& client) {
  Character& c = *client.playing;
  const auto front = game.front(c);
  if (!front) return false;
  const auto* special = game.place_of(c).package.map.attribute_at(front->x, front->y);
  if (!special) return false;
  Belongings& b = c.belongings;
  if (special->kind.is<game_core::attribute::AttributeKind::Shop>()) {
    // This flag is what play_items checks before it lets any purchase, sale or repair through.
    b.shop_open = true;
    game.send(client, ServerMsg::Shop{world::shop()});
    return true;
  }
  if (special->kind.is<game_core::attribute::AttributeKind::Bank>()) {
    b.bank_open = true;
    game.send(client, ServerMsg::BankOpened{});
    game.send(client, inventory_of(c));
    return true;
  }
  return false;
}

}  // namespace

// The message holds all three lists in full, so one send brings the client up to date after any
// change, whichever list was touched.
ServerMsg::Inventory inventory_of(const Character& c) {
  return ServerMsg::Inventory{c.belongings.bag, c.belongings.worn, c.belongings.bank};
}

bool into_bag(Belongings& b, const protocol::ItemView& item) { return into(b.bag, item); }

// Adds up all stacks of the name. The sum is 64 bits wide because several stacks together can
// exceed what a single 32-bit count holds.
std::uint64_t count_in_bag(const Belongings& b, std::string_view name) {
  std::uint64_t n = 0;
  for (const auto& s : b.bag) {
    if (s && s->name == name) n += s->count;
  }
  return n;
}

bool take_from_bag(Belongings& b, std::string_view name, std::uint32_t count) {
  // Checking the total first makes this all or nothing: on false the bag is untouched. After it,
  // the loop takes from the lowest slots on, so 40 out of stacks of 30 and 50 empties the first
  // and leaves 40 in the second.
  if (count_in_bag(b, name) < count) return false;
  for (auto& s : b.bag) {
    if (count == 0) break;
    if (!s || s->name != name) continue;
    const std::uint32_t taken = std::min(count, s->count);
    s->count -= taken;
    count -= taken;
    if (s->count == 0) s.reset();
  }
  return true;
}

game_core::ground::GroundItemId drop_on_ground(Game& game, const MapId& map, TilePos pos, protocol::ItemView item) {
  Place& place = game.places.at(map);
  // The id has to be chosen before the item joins the list, as it is worked out from the items
  // already lying there. The map must be one of the game's places, since the lookup above throws
  // for any other.
  const auto id = next_ground_item(place);
  protocol::GroundItemInfo info{id, pos, std::move(item)};
  place.items.push_back(info);
  game.to_map(map, ServerMsg::GroundItemAppeared{std::move(info)});
  return id;
}

void entering_items(Game& game, Client& client) {
  Character& c = *client.playing;
  Belongings& b = c.belongings;
  // The starting items are handed out once per character. On later entries the flag keeps what the
  // character has from being overwritten.
  if (!b.given) {
    b.given = true;
    b.bag = world::starting_bag();
    b.worn = world::starting_worn();
    b.bank = world::starting_bank();
  }
  // What was open when the character left is closed; the client keeps its windows until told.
  if (std::exchange(b.shop_open, false)) game.send(client, ServerMsg::ShopClosed{});
  if (std::exchange(b.bank_open, false)) game.send(client, ServerMsg::BankClosed{});
  game.send(client, inventory_of(c));
  const auto bonus = worn_bonus(b);
  // The sheet goes out only when the stored bonus differs from what the worn items give, as it can
  // right after the starting items were put on.
  if (!(c.sheet.item_stats == bonus)) {
    c.sheet.item_stats = bonus;
    game.send(client, ServerMsg::CharacterSheet{c.sheet});
  }
}

// Sends each item, shop and bank message to its function. True means the message was dealt with,
// even when the player was refused; false leaves it to the caller.
bool play_items(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  Belongings& b = c.belongings;
  if (spare_people(game, client, msg)) return true;
  if (auto* m = msg.get_if<ClientMsg::MoveItem>()) {
    move_within(b.bag, m->from, m->to);
    // Sent even if the move was refused, which puts a client that moved the item on its own
    // display back in line.
    game.send(client, inventory_of(c));
  } else if (auto* m = msg.get_if<ClientMsg::Wear>()) {
    wear(game, client, m->slot);
  } else if (auto* m = msg.get_if<ClientMsg::TakeOff>()) {
    take_off(game, client, m->slot);
  } else if (auto* m = msg.get_if<ClientMsg::UseItem>()) {
    use(game, client, m->slot);
  } else if (auto* m = msg.get_if<ClientMsg::DropItem>()) {
    drop(game, client, m->slot, m->count);
  } else if (msg.is<ClientMsg::Interact>()) {
    // Picking up goes first, so an item lying in front of a counter's tile is taken before the
    // counter opens. If neither applies, false lets the message be tried elsewhere.
    return pick_up(game, client) || open_counter(game, client);
  } else if (msg.is<ClientMsg::CloseShop>()) {
    b.shop_open = false;
  } else if (msg.is<ClientMsg::CloseBank>()) {
    b.bank_open = false;
  } else if (msg.is<ClientMsg::Buy>() || msg.is<ClientMsg::SellOne>() || msg.is<ClientMsg::RepairItem>() ||
             msg.is<ClientMsg::RepairAllWorn>()) {
    // One gate for all four shop messages: the client can't trade by merely sending them, as the
    // flag is set only by facing a shop tile and interacting.
    if (!b.shop_open) {
      line(game, client, "No shop is open.");
    } else if (auto* buying = msg.get_if<ClientMsg::Buy>()) {
      buy(game, client, buying->entry);
    } else if (auto* selling = msg.get_if<ClientMsg::SellOne>()) {
      sell_one(game, client, selling->slot);
    } else if (auto* mending = msg.get_if<ClientMsg::RepairItem>()) {
      repair_item(game, client, mending->place);
    } else {
      repair_all_worn(game, client);
    }
  } else if (msg.is<ClientMsg::Deposit>() || msg.is<ClientMsg::Withdraw>() || msg.is<ClientMsg::MoveInBank>()) {
    // The same gate for the bank, including moves that stay inside it.
    if (!b.bank_open) {
      line(game, client, "The bank is closed.");
    } else if (auto* in = msg.get_if<ClientMsg::Deposit>()) {
      bank_move(game, client, true, in->slot, in->count);
    } else if (auto* out = msg.get_if<ClientMsg::Withdraw>()) {
      bank_move(game, client, false, out->slot, out->count);
    } else if (auto* move = msg.get_if<ClientMsg::MoveInBank>()) {
      move_within(b.bank, move->from, move->to);
      game.send(client, inventory_of(c));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace game_server
