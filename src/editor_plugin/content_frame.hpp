#pragma once
// The frame the three catalogue editors share: the form, the window state, the pending request,
// answers, following the catalogue, the window with its list and form columns, and the small
// widgets of their fields.

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/gui_widgets.hpp"
#include "game_core/content_edit.hpp"

namespace editor_plugin::item_editor {

// The server's last answer to a content save; the editor of that kind takes it.
struct ContentReply {
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  struct Saved {
    game_core::content_edit::ContentKind kind{};
    game_core::content_edit::ContentId id;
    std::uint32_t revision = 0;
    bool operator==(const Saved&) const = default;
  };
  struct Refused {
    std::string reason;
    bool operator==(const Refused&) const = default;
  };
  std::variant<Nothing, Saved, Refused> value;
  bool operator==(const ContentReply&) const = default;
};

// A save or retirement the content editors ask the session to send.
struct SaveContent {
  using Item = game_core::content_edit::ContentEdit::Item;
  using Npc = game_core::content_edit::ContentEdit::Npc;
  using Shop = game_core::content_edit::ContentEdit::Shop;
  using Retire = game_core::content_edit::ContentEdit::Retire;
  std::variant<Item, Npc, Shop, Retire> value;
};

}  // namespace editor_plugin::item_editor

namespace editor_plugin::content {

using game_core::content_edit::ContentKind;
using item_editor::ContentReply;
using item_editor::SaveContent;

// A record being edited: as stored (loaded or accepted) and as edited.
template <class Record, class Id>
struct Form {
  Record stored;
  Record edited;
  std::uint32_t base_revision = 0;  // 0 for a new record
  std::optional<Id> id;             // absent until the server stored it
  std::uint64_t serial = 0;         // which opening of a form this is
  // The revision an answered request was based on: a catalogue copy still at it is not
  // reloaded over the accepted record.
  std::optional<std::uint32_t> superseded;

  bool changed() const { return !id || edited != stored; }
};

// The request a window sent and waits for (or waited for, until an answer or a reconnect).
template <class Record>
struct Pending {
  ContentKind kind = ContentKind::Item;
  std::uint64_t serial = 0;
  std::variant<Record, bool> sent;  // the saved record, or a retirement's new state
  std::uint32_t base_revision = 0;
};

using Status = std::pair<bool, std::string>;  // ok, text

template <class Record, class Id>
struct WindowState {
  using FormType = Form<Record, Id>;
  std::string filter;
  std::optional<FormType> form;
  std::optional<Status> status;
  bool open = false;
  bool show_retired = false;
  bool waiting = false;
  std::optional<Pending<Record>> pending;
  std::uint64_t next_serial = 1;

  // Opens a form on a record; a new record has no id and revision 0.
  void open_form(Record record, std::optional<Id> record_id, std::uint32_t revision) {
    form = FormType{record, std::move(record), revision, std::move(record_id), next_serial++, std::nullopt};
    status.reset();
  }
  // Forgets the request: on a reconnect no answer to it can come.
  void forget_request() {
    waiting = false;
    pending.reset();
  }
};

// --- colours of the frame

inline constexpr ImU32 kSavedColour = IM_COL32(120, 200, 120, 255);
inline constexpr ImU32 kRefusedColour = IM_COL32(235, 90, 80, 255);
inline constexpr ImU32 kRetiredColour = IM_COL32(235, 170, 80, 255);

// The status of a record too large for one frame, or nothing when it fits.
std::optional<std::string> too_large(const SaveContent& save);

// --- small widgets of the fields (each records itself while recording is on)

// A value drag under the fixed id `id`, held within [lo, hi] also when typed; `suffix` follows
// the number.
bool number(std::string_view id, std::uint8_t& value, std::uint8_t lo, std::uint8_t hi, std::string_view suffix = {},
            float width = 0);
bool number(std::string_view id, std::uint16_t& value, std::uint16_t lo = 0,
            std::uint16_t hi = std::numeric_limits<std::uint16_t>::max(), std::string_view suffix = {},
            float width = 0);
bool number(std::string_view id, std::uint32_t& value, std::uint32_t lo = 0,
            std::uint32_t hi = std::numeric_limits<std::uint32_t>::max(), std::string_view suffix = {},
            float width = 0);
bool number(std::string_view id, std::uint64_t& value, std::uint64_t lo = 0,
            std::uint64_t hi = std::numeric_limits<std::uint64_t>::max(), std::string_view suffix = {},
            float width = 0);
// A check box showing `label` (may be empty) under the fixed id `id`; recorded as a button
// whose `selected` is the value and whose `name` is the id.
bool check(std::string_view id, std::string_view label, bool& value);
// A label in the grid's label column with an optional hover text; moves to the control column.
void grid_label(std::string_view label, std::string_view tip = {});
// Begins and ends a two-column grid (labels and controls) with the given spacing.
bool begin_grid(std::string_view id, ImVec2 spacing = {8, 4});
void end_grid();
// Records the image drawn last as a rectangle named `what`.
void note_image(std::string_view what);
// A weak or strong text.
void weak(std::string_view s);
void strong(std::string_view s);
// A combo choosing among `names` (shown: `shown`); gives the chosen position.
std::optional<std::size_t> choice(std::string_view id, std::string_view shown, const std::vector<std::string>& names,
                                  float width = 0);

// --- the list

struct Row {
  std::string name;
  bool retired = false;
  bool selected = false;
  std::string tip;
  std::size_t index = 0;  // in the catalogue's order
};

// The rows listed for `filter`: lower-cased names holding the lower-cased filter, retired ones
// only with `show_retired`, sorted by the names' bytes (stable).
std::vector<Row> listed(std::vector<Row> rows, std::string_view filter, bool show_retired);

// Draws the filter and "Show retired"; the caller draws its new-record control next.
void list_head(std::string& filter, bool& show_retired);
// Draws the separator and the rows; gives the catalogue index of a clicked row.
std::optional<std::size_t> list_rows(const std::vector<Row>& rows);

// The window's two columns: `list` gets the list width, a vertical separator, the form the rest.
void columns(std::string_view window, float list_width, const std::function<void()>& list, const std::function<void()>& form);

// Whether another editor's window waits for an answer. A window without its catalogue still
// waits: its request is out, and a refusal names no kind, so no other request may go meanwhile.
template <class Window>
bool waits(const Window* window) {
  return window && window->waiting;
}

// --- steps 1 to 3 of each frame

// Takes the answer meant for this window, if any.
template <class Record, class Id>
void take_answer(WindowState<Record, Id>& window, ContentKind kind, ContentReply& reply) {
  if (std::holds_alternative<ContentReply::Refused>(reply.value)) {
    if (!window.waiting) return;
    window.status = Status{false, std::get<ContentReply::Refused>(reply.value).reason};
    window.forget_request();
    reply.value = ContentReply::Nothing{};
    return;
  }
  const auto* saved = std::get_if<ContentReply::Saved>(&reply.value);
  if (!saved || saved->kind != kind) return;
  auto& form = window.form;
  if (window.pending && form && form->serial == window.pending->serial) {
    const auto& pending = *window.pending;
    form->id = Id{saved->id.bytes};
    form->superseded = pending.base_revision;
    form->base_revision = saved->revision;
    if (const auto* record = std::get_if<Record>(&pending.sent)) {
      form->stored = *record;
    } else {
      const bool retired = std::get<bool>(pending.sent);
      form->stored.retired = retired;
      form->edited.retired = retired;
    }
  }
  window.forget_request();
  window.status = Status{true, "Saved."};
  reply.value = ContentReply::Nothing{};
}

// Reloads an unchanged form whose record has a new revision in the catalogue.
template <class Record, class Id, class Map>
void follow(WindowState<Record, Id>& window, const Map& records) {
  auto& form = window.form;
  if (!form || !form->id || form->changed()) return;
  auto it = records.find(*form->id);
  if (it == records.end()) return;
  const auto& [record, revision] = it->second;
  if (revision == form->base_revision || (form->superseded && revision == *form->superseded)) return;
  form->stored = record;
  form->edited = record;
  form->base_revision = revision;
  form->superseded.reset();
}

// --- the buttons, the status line

// A button's look: enabled or not, with a hover text; small buttons have no vertical padding.
engine::gui::ButtonLook enabled(bool on, std::string_view tip = {});
engine::gui::ButtonLook small();
// A text edit's look: `width` wide (negative: to the right edge), up to `max_bytes`.
engine::gui::EditLook edit_look(float width, std::size_t max_bytes, std::string_view hint = {});

struct ButtonsDone {
  bool sent = false;
  bool reverted = false;
};

// The Save, Revert, Retire / Bring back row and the status line. `busy`: some editor waits.
template <class Record, class Id>
void form_buttons(WindowState<Record, Id>& window, ContentKind kind, bool may_edit, bool busy,
                  std::string_view retire_tip, bool revert_clears_status,
                  const std::function<SaveContent(const Form<Record, Id>&)>& save_of,
                  const std::function<void(SaveContent)>& write) {
  auto& form = *window.form;
  const bool changed = form.changed();
  std::optional<SaveContent> request;
  std::optional<std::variant<Record, bool>> sent;
  if (engine::gui::button("Save", enabled(may_edit && changed && !busy))) {
    request = save_of(form);
    sent = form.edited;
  }
  ImGui::SameLine();
  bool reverted = false;
  if (engine::gui::button("Revert", enabled(changed && form.id.has_value()))) {
    form.edited = form.stored;
    reverted = true;
  }
  if (form.id) {
    ImGui::SameLine();
    const bool retired = form.stored.retired;
    if (engine::gui::button(retired ? "Bring back" : "Retire", enabled(may_edit && !changed && !busy, retire_tip))) {
      request = SaveContent{SaveContent::Retire{kind, game_core::content_edit::content_id(*form.id),
                                                form.base_revision, !retired}};
      sent = !retired;
    }
  }
  if (request) {
    if (auto problem = too_large(*request)) {
      window.status = Status{false, std::move(*problem)};
    } else {
      window.status.reset();
      window.waiting = true;
      window.pending = Pending<Record>{kind, form.serial, std::move(*sent), form.base_revision};
      write(std::move(*request));
      return;
    }
  } else if (reverted && revert_clears_status) {
    window.status.reset();
    return;
  }
  if (window.status)
    engine::gui::text(window.status->second, {window.status->first ? kSavedColour : kRefusedColour});
}

// The scrolled part of the form: its greatest height leaves 60 points for the buttons.
void begin_fields();
void end_fields();

}  // namespace editor_plugin::content
