/*
 * Turns a drag between windows into a message for the server or a question about the amount. A
 * slot offers a Carried, which travels as bytes in ImGui's payload until a slot, a window or the
 * map zone takes it. The release is then checked against the session, matched with its target and
 * applied: sent at once, or kept as the session's amount prompt, which amount_window draws in
 * later frames until it is answered or its item changes. Slots must ask for the payload before the
 * window around them, and the map zone lies behind them all.
 */
#include "client/ui/dragging.hpp"

#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "engine/gui.hpp"

namespace client::dragging {

namespace gui = engine::gui;
using protocol::ClientMsg;

static_assert(std::is_trivially_copyable_v<Carried>, "the GUI copies its payload as bytes");

namespace {

// Joins several lambdas into one callable, so that std::visit picks one by the type held. A new
// kind of Carried that no lambda takes fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

DragOutcome send(ClientMsg msg) { return {DragOutcome::Send{std::move(msg)}}; }
DragOutcome ask(AmountVerb verb, std::uint16_t slot, std::uint32_t max) {
  return {DragOutcome::AskAmount{verb, slot, max}};
}
DragOutcome nothing() { return {}; }

// Gives null for a slot past the end as well as for an empty one. The pointer leads into the list
// and dies with the next change to it.
const protocol::ItemView* in_slots(const std::vector<std::optional<protocol::ItemView>>& slots, std::size_t at) {
  return at < slots.size() && slots[at] ? &*slots[at] : nullptr;
}

// The bag item, or the bank item for Withdraw, that a prompt asks about.
const protocol::ItemView* prompt_item(const session::Session& s, AmountVerb verb, std::uint16_t slot) {
  if (!s.inventory) return nullptr;
  return in_slots(verb == AmountVerb::Withdraw ? s.inventory->bank : s.inventory->items, slot);
}

// The false turns key repeat off, so holding Escape counts as one press.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

std::optional<Carried> payload_of(const ImGuiPayload* p) {
  // Another payload type or a size that does not match is refused before the copy, so the bytes
  // below are those of a whole Carried.
  if (!p || !p->IsDataType(kCarried) || p->DataSize != int(sizeof(Carried))) return std::nullopt;
  Carried c;
  // Copied out because the bytes belong to ImGui and last only as long as its drag.
  std::memcpy(&c, p->Data, sizeof c);
  return c;
}

}  // namespace

std::string_view word(AmountVerb verb) {
  switch (verb) {
    case AmountVerb::Drop: return "Drop";
    case AmountVerb::Deposit: return "Deposit";
    case AmountVerb::Withdraw: return "Withdraw";
    case AmountVerb::Offer: return "Offer";
  }
  // Reached only by a value outside the enumeration. Without a default case the compiler can warn
  // when a new verb is missing above.
  return {};
}

// Decides by source and target alone, without touching session or network, so a menu entry can use
// it as well as a drag. An empty outcome means that the pair does nothing.
DragOutcome outcome(const Carried& carried, const DropTarget& target) {
  using T = DropTarget;
  const auto& where = target.where;
  return std::visit(
      Overload{
          [&](const Carried::Inventory& c) -> DragOutcome {
            // A count of 0 is treated like 1: one item is sent without asking.
            const bool single = c.count <= 1;
            if (const auto* t = std::get_if<T::Inventory>(&where))
              return t->slot && *t->slot != c.slot ? send(ClientMsg::MoveItem{c.slot, *t->slot}) : nothing();
            if (std::holds_alternative<T::Equipment>(where)) return send(ClientMsg::Wear{c.slot});
            if (std::holds_alternative<T::Bank>(where))
              return single ? send(ClientMsg::Deposit{c.slot, 1}) : ask(AmountVerb::Deposit, c.slot, c.count);
            if (std::holds_alternative<T::Shop>(where)) return send(ClientMsg::SellOne{c.slot});
            if (std::holds_alternative<T::Trade>(where))
              return single ? send(ClientMsg::Offer{c.slot, 1}) : ask(AmountVerb::Offer, c.slot, c.count);
            if (const auto* h = std::get_if<T::Hotbar>(&where))
              return send(ClientMsg::SetHotbar{h->slot, protocol::HotbarSource{protocol::HotbarSource::Item{c.slot}}});
            // The fallback for every target not handled above. A new kind of target would drop the
            // item here unless it gets a case of its own.
            return single ? send(ClientMsg::DropItem{c.slot, 1}) : ask(AmountVerb::Drop, c.slot, c.count);
          },
          [&](const Carried::Bank& c) -> DragOutcome {
            if (std::holds_alternative<T::Inventory>(where))
              return c.count <= 1 ? send(ClientMsg::Withdraw{c.slot, 1}) : ask(AmountVerb::Withdraw, c.slot, c.count);
            if (const auto* t = std::get_if<T::Bank>(&where))
              return t->slot && *t->slot != c.slot ? send(ClientMsg::MoveInBank{c.slot, *t->slot}) : nothing();
            return nothing();
          },
          [&](const Carried::Worn& c) -> DragOutcome {
            // Only the kind of target counts. The bag slot under the pointer is not passed on.
            return std::holds_alternative<T::Inventory>(where) ? send(ClientMsg::TakeOff{c.slot}) : nothing();
          },
          [&](const Carried::Shop& c) -> DragOutcome {
            return std::holds_alternative<T::Inventory>(where) ? send(ClientMsg::Buy{c.entry}) : nothing();
          },
          [&](const Carried::Offer& c) -> DragOutcome {
            return std::holds_alternative<T::Inventory>(where) ? send(ClientMsg::TakeBack{c.entry}) : nothing();
          },
          [&](const Carried::Spell& c) -> DragOutcome {
            if (const auto* h = std::get_if<T::Hotbar>(&where))
              return send(ClientMsg::SetHotbar{h->slot, protocol::HotbarSource{protocol::HotbarSource::Spell{c.spell}}});
            return nothing();
          },
      },
      carried.source);
}

// An empty outcome matches neither branch, so callers may apply one in every frame. A new question
// replaces a prompt that is still open.
void apply(DragOutcome outcome, session::Session& session, const network::Net& net) {
  if (auto* s = std::get_if<DragOutcome::Send>(&outcome.what)) {
    ui::send(net, std::move(s->msg));
  } else if (const auto* a = std::get_if<DragOutcome::AskAmount>(&outcome.what)) {
    ui::AmountPrompt prompt;
    // Starts with the whole stack filled in, so OK alone moves all of it.
    prompt.text = std::to_string(a->max);
    prompt.verb = a->verb;
    prompt.slot = a->slot;
    prompt.max = a->max;
    // Name and picture are kept with the prompt so that amount_window can tell later whether the
    // slot still holds the same item.
    if (const protocol::ItemView* item = prompt_item(session, a->verb, a->slot)) {
      prompt.name = item->name;
      prompt.picture = item->picture;
    }
    session.amount_prompt = std::move(prompt);
  }
}

// The payload stays as it was when the drag began, while the session may change under it. Pictures
// are compared and counts are not, so a stack that grew or shrank during the drag can still be
// dropped.
bool still_shown(const session::Session& s, const Carried& carried) {
  const auto shows = [&](const protocol::ItemView* item) { return item && item->picture == carried.picture; };
  return std::visit(
      Overload{
          [&](const Carried::Inventory& c) { return s.inventory && shows(in_slots(s.inventory->items, c.slot)); },
          [&](const Carried::Bank& c) { return s.inventory && shows(in_slots(s.inventory->bank, c.slot)); },
          [&](const Carried::Worn& c) {
            if (!s.inventory) return false;
            // Worn pieces are stored as pairs and not by index, so the slot has to be searched
            // for.
            for (const auto& [slot, item] : s.inventory->worn)
              if (slot == c.slot) return shows(&item);
            return false;
          },
          [&](const Carried::Shop& c) {
            // The shop may have closed or its list become shorter during the drag, so both are
            // tested before indexing.
            return s.shop && c.entry < s.shop->entries.size() && shows(&s.shop->entries[c.entry].item);
          },
          [&](const Carried::Offer& c) {
            return s.trade && c.entry < s.trade->my_offer.size() && shows(&s.trade->my_offer[c.entry].second);
          },
          [&](const Carried::Spell& c) {
            return c.spell < s.spells.size() && s.spells[c.spell] && s.spells[c.spell]->picture == carried.picture;
          },
      },
      carried.source);
}

// Callers can pass on what a drop function returned without looking at it: no payload, or a source
// that has changed, gives the empty outcome.
DragOutcome released(const session::Session& session, const std::optional<Carried>& carried,
                     const DropTarget& target) {
  if (!carried || !still_shown(session, *carried)) return {};
  return outcome(*carried, target);
}

// Call this right after drawing the slot, since ImGui ties a drag source to the last item. Its
// preview is turned off because draw_carried draws the picture.
void offer(const Carried& carried) {
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    // Set when the drag starts only: a release checks that its source still shows this picture.
    ImGui::SetDragDropPayload(kCarried, &carried, sizeof carried, ImGuiCond_Once);
    // ImGui allows this call only when BeginDragDropSource returned true.
    ImGui::EndDragDropSource();
  }
}

// Whether a target took the payload in this frame: asking again (a window after its slot) would
// mark it undelivered, and the GUI would deliver it once more in the next frame.
bool delivered() {
  const ImGuiPayload* p = ImGui::GetDragDropPayload();
  return p && p->Delivery;
}

std::optional<Carried> dropped_on_item() {
  if (delivered()) return std::nullopt;
  return gui::accept_payload<Carried>(kCarried);
}

std::optional<Carried> dropped_on_window() {
  if (delivered()) return std::nullopt;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  std::optional<Carried> out;
  // The whole window, its title bar and padding too: the content's clip rectangle leaves them out.
  const ImRect whole = w->Rect();
  // The false replaces the current clip rectangle instead of narrowing it. Otherwise ImGui's hover
  // test would still miss the title bar and the padding.
  ImGui::PushClipRect(whole.Min, whole.Max, false);
  if (ImGui::BeginDragDropTargetCustom(whole, w->ID)) {
    out = payload_of(ImGui::AcceptDragDropPayload(kCarried));
    ImGui::EndDragDropTarget();
  }
  ImGui::PopClipRect();
  return out;
}

// Only looks at the payload. Unlike the drop functions, it does not accept it.
std::optional<Carried> dragged() { return payload_of(ImGui::GetDragDropPayload()); }

std::optional<Carried> map_drop_zone() {
  // The zone exists only during a drag, so it cannot get in the way of the mouse at other times.
  if (!dragged()) return std::nullopt;
  ImGui::SetNextWindowPos({0, 0}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({512, 384}, ImGuiCond_Always);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;
  gui::begin_window({}, "map-drop-zone", nullptr, flags);
  // The GUI has no layers: a window that appears goes in front, and this one would take every
  // release. Behind everything, it gets only what no window above the map view took.
  ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
  auto out = dropped_on_window();
  // ImGui wants End after every begun window, visible or not.
  ImGui::End();
  return out;
}

// Takes plain digits with blanks around them and at most one plus sign in front: " +12 " gives 12,
// while "", "+", "-3" and "1 2" give nothing.
std::optional<std::uint32_t> read_amount(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The digits are checked by hand because from_chars would stop at the first other character and
  // still report success: "12a" would read as 12.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Too large a number is refused, not cut down: 4294967295 passes, 4294967296 does not.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Draws the open prompt and settles it. The item is looked up afresh in every frame, and the
// prompt goes away without a message if its slot is now empty or holds something else.
void amount_window(session::Session& session, const network::Net& net) {
  if (!session.amount_prompt) return;
  ui::AmountPrompt& prompt = *session.amount_prompt;
  // The prompt may stay open while views arrive: it acts only on the item it asked about.
  const protocol::ItemView* item = prompt_item(session, prompt.verb, prompt.slot);
  if (!item || item->name != prompt.name || item->picture != prompt.picture) {
    session.amount_prompt.reset();
    return;
  }
  // The count as it is now, which may differ from the one the prompt opened with. It is at least
  // 1, to match the rule that a count of 0 moves as one.
  const std::uint32_t have = std::max<std::uint32_t>(item->count, 1);

  bool ok = false;
  bool cancel = false;
  ImGui::SetNextWindowSizeConstraints({0, 0}, {220, FLT_MAX});
  if (ui::Window w{"How many?", "how-many", nullptr, ui::centre(true),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove}) {
    // Above every window, the ones that appeared later too.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    gui::text(fmt::format("{} how many? (1 to {})", word(prompt.verb), prompt.max));
    // The keyboard goes to the field in the first frame only. Doing it every frame would keep the
    // player from leaving the field.
    if (!prompt.focused) ImGui::SetKeyboardFocusHere();
    gui::EditLook look;
    look.width = 120;
    look.max_bytes = 32;
    look.select_all = true;
    const gui::Edit edit = gui::text_edit("amount", prompt.text, look);
    prompt.focused = true;
    // The button stands first so that it is drawn even in the frame in which Enter was pressed.
    ok = gui::button("OK") || edit.entered;
    ImGui::SameLine();
    cancel = gui::button("Cancel") || escape_pressed();
  } else {
    // Escape closes the prompt even in a frame in which its window is not drawn.
    cancel = escape_pressed();
  }
  if (ok) {
    // Zero or unreadable text sends nothing and leaves the prompt open for another try.
    if (const auto n = read_amount(prompt.text); n && *n != 0) {
      // The smallest of the three wins: 50 typed, a limit of 30 and 20 left in the slot send 20.
      const std::uint32_t count = std::min({*n, prompt.max, have});
      const std::uint16_t slot = prompt.slot;
      switch (prompt.verb) {
        case AmountVerb::Drop: ui::send(net, ClientMsg::DropItem{slot, count}); break;
        case AmountVerb::Deposit: ui::send(net, ClientMsg::Deposit{slot, count}); break;
        case AmountVerb::Withdraw: ui::send(net, ClientMsg::Withdraw{slot, count}); break;
        case AmountVerb::Offer: ui::send(net, ClientMsg::Offer{slot, count}); break;
      }
      // The reference prompt is dead after this, hence the return right away.
      session.amount_prompt.reset();
      return;
    }
  }
  if (cancel) session.amount_prompt.reset();
}

void draw_carried(ImTextureID items) {
  const auto carried = dragged();
  // ImGui reports an invalid position when there is no mouse, and the picture would have no place
  // to go.
  if (!carried || !ImGui::IsMousePosValid()) return;
  const ImVec2 at = ImGui::GetMousePos();
  // A square of 32 with the pointer at its centre: at 100, 100 it runs from 84 to 116.
  const ImVec2 min{at.x - 16, at.y - 16};
  const ImVec2 max{at.x + 16, at.y + 16};
  // A picture outside the sheet draws nothing.
  const auto uv = gui::atlas_cell(7, 87, carried->picture);
  if (!uv) return;
  // The foreground list lies over every window and takes no input.
  ImGui::GetForegroundDrawList()->AddImage(items, min, max, uv->min, uv->max);
  gui::note(gui::Shown::Kind::Rect, "dragged", IM_COL32_WHITE, min, max);
}

}  // namespace client::dragging
