#pragma once
// The GUI's safe widgets, its look beyond ImGui's style, and the recording layer.
//
// Rules kept here, for every window of every program on the engine:
// - A shown text (a label, a window title, a combo's shown text, a hover text, a field's value)
//   is drawn whole, exactly as given: never read as a format, never cut at "##", never part of
//   an id. Ids come from the caller: a fixed literal, or a position (SlotId, the int overloads).
// - Text edits hold at most a byte cap and, where asked, a cap in Unicode scalar values; what is
//   typed or pasted past a cap is cut at a character boundary.
// - While recording is on (tests), every helper notes what it drew in the frame's Recording:
//   texts with their colours, buttons with their state and hover text, fields, combos,
//   progress bars, rectangles and windows, each with its screen rectangle.
//
// All functions need a current GUI context (GuiContexts::primary() makes it current).

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gui {

struct Fonts;

// The colours of one widget state: its stroke, its text and its fill.
struct StateLook {
  ImU32 stroke = 0;
  ImU32 text = 0;
  ImU32 fill = 0;
};

// What the helpers draw that ImGui's one style has no place for: stroke and text colours per
// widget state, selection, links, weak and strong text, and the window shadow.
struct Look {
  StateLook inactive{IM_COL32(110, 110, 128, 128), IM_COL32(255, 255, 255, 255), IM_COL32(41, 74, 122, 255)};
  StateLook hovered{IM_COL32(110, 110, 128, 160), IM_COL32(255, 255, 255, 255), IM_COL32(66, 150, 250, 255)};
  StateLook active{IM_COL32(110, 110, 128, 200), IM_COL32(255, 255, 255, 255), IM_COL32(15, 135, 250, 255)};
  // A combo whose list shows.
  StateLook open{IM_COL32(110, 110, 128, 160), IM_COL32(255, 255, 255, 255), IM_COL32(66, 150, 250, 255)};
  ImU32 selection_fill = IM_COL32(66, 150, 250, 200);
  ImU32 selection_stroke = IM_COL32(66, 150, 250, 255);
  ImU32 link = IM_COL32(90, 170, 255, 255);
  ImU32 weak_text = IM_COL32(128, 128, 128, 255);
  ImU32 strong_text = IM_COL32(255, 255, 255, 255);
  ImU32 shadow = IM_COL32(0, 0, 0, 255);
  ImVec2 shadow_offset{0, 0};  // no shadow while 0
};

// One thing a helper drew.
struct Shown {
  enum class Kind : std::uint8_t { Window, Text, Button, Field, Combo, Entry, Bar, Rect, Image };
  Kind kind = Kind::Text;
  std::string window;  // the fixed id of the window it lies in ("" outside any)
  std::string text;    // the label, title, shown text or field value; what a picture shows
  std::string name;    // a field's or combo's fixed id
  std::string tip;     // the hover text, when it has one; a field's hint
  ImU32 colour = 0;    // the text colour (a bar's or rectangle's fill)
  bool enabled = true;
  bool selected = false;
  bool focused = false;              // a field with keyboard focus
  float fraction = 0;                // a bar's fill
  std::vector<std::string> entries;  // a combo's choices
  ImVec2 min, max;                   // on screen
  ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

// What the helpers drew in the last frame, while `on`.
struct Recording {
  bool on = false;
  std::vector<Shown> items;

  // The first item of a kind whose text is `text`, in `window` when one is given.
  const Shown* find(Shown::Kind kind, std::string_view text, std::optional<std::string_view> window = {}) const;
  const Shown* button(std::string_view label, std::optional<std::string_view> window = {}) const {
    return find(Shown::Kind::Button, label, window);
  }
  const Shown* window(std::string_view id) const;
  // Every item of a kind, in `window` when one is given, in drawing order.
  std::vector<const Shown*> all(Shown::Kind kind, std::optional<std::string_view> window = {}) const;
  // The texts (labels) drawn in a window, in drawing order.
  std::vector<std::string> texts(std::string_view window) const;
  bool has_text(std::string_view text, std::optional<std::string_view> window = {}) const {
    return find(Shown::Kind::Text, text, window) != nullptr;
  }
  const Shown* field(std::string_view id) const;
};

// The current context's look, recording and fonts.
Look& look();
Recording& recording();
const Fonts& fonts();

// --- UTF-8

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a character boundary.
std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes);
// The number of characters: the bytes that are not UTF-8 continuation bytes.
std::size_t count_chars(std::string_view text);
// The longest prefix of at most `max_chars` characters.
std::string_view cut_to_chars(std::string_view text, std::size_t max_chars);

// --- windows

// Begins a window showing `title` (drawn whole, in `title_colour` when given) under the fixed
// id `id`; the shown title never changes the window's identity. A window with a title bar
// casts the look's shadow. Pair with ImGui::End() always.
bool begin_window(std::string_view title, std::string_view id, bool* open = nullptr,
                  ImGuiWindowFlags flags = 0, std::optional<ImU32> title_colour = std::nullopt);
// The look's shadow behind the current window or popup.
void shadow();

// --- texts

struct TextLook {
  std::optional<ImU32> colour{};  // else the style's text colour
  ImFont* font = nullptr;       // else the current font
  bool wrap = false;            // wrap at the window's width
};
void text(std::string_view s, const TextLook& look = {});
void text_coloured(ImVec4 colour, std::string_view s);
// Records the item drawn last by the caller itself as a text in `colour`.
void note_text(std::string_view s, ImU32 colour);
// Records something the caller drew itself at [min, max] (a framed picture, a painted label);
// null while recording is off.
Shown* note(Shown::Kind kind, std::string_view s, ImU32 colour, ImVec2 min, ImVec2 max);
// Records the item drawn last by the caller as a picture.
void note_image();
// The hover text of the item drawn last: shown while it is hovered, recorded with it always.
void tip(std::string_view s);

// --- buttons

struct ButtonLook {
  ImVec2 size{0, 0};  // 0: fit the label
  bool selected = false;
  bool enabled = true;
  bool small = false;  // no vertical padding
  bool link = false;   // drawn as a link: no frame, the look's link colour
  std::string_view tip{};
};
// A button whose id comes from its label, for the program's own words.
bool button(std::string_view label, const ButtonLook& look = {});
// A button whose id comes from a position (a repeated row, or a label that is outside text).
bool button(int id, std::string_view label, const ButtonLook& look = {});
// A full-width selectable line, id from its position.
bool selectable(int id, std::string_view label, bool selected);

// --- text edits

struct EditLook {
  std::string_view hint{};              // shown while the field is empty
  float width = 0;                      // 0: the default item width; negative: up to the right edge
  std::size_t max_bytes = 1024;         // the byte cap
  std::optional<std::size_t> max_chars{};  // a cap in Unicode scalar values
  bool password = false;
  bool select_all = false;  // the whole text is selected when the field takes focus
};
struct Edit {
  bool changed = false;
  bool active = false;   // holds keyboard focus after this frame
  bool entered = false;  // left with Enter (Return or the keypad's Enter) this frame
};
// A single-line text edit under the fixed id `id`, bound to `value` (which is cut to the caps).
Edit text_edit(std::string_view id, std::string& value, const EditLook& look = {});
// Whether a text edit holds keyboard focus.
bool text_edit_active();
// Whether the text edit `field_id` of the window `window_id` holds keyboard focus.
bool text_edit_active(std::string_view window_id, std::string_view field_id);
// Gives the last drawn item keyboard focus from the next frame on.
void focus_last_item();

// --- choices and bars

// ImGui fills a combo as it fills a text edit. For a combo of ImGui's own under `label` (the
// whole label given to ImGui::BeginCombo): push before BeginCombo, pop right after it, and the
// combo is filled as the look's inactive, hovered or (while its list shows) open state.
void push_combo_fills(std::string_view label);
void pop_combo_fills();
// A combo box under the fixed id `id` showing `shown`; its entries take their ids from their
// positions. Gives the chosen entry's index in the frame it was chosen. Filled by its state.
std::optional<std::size_t> combo(std::string_view id, std::string_view shown,
                                 std::span<const std::string_view> entries,
                                 std::optional<std::size_t> selected, float width = 0);
// A check box showing `label` on `value`, id from the label; gives whether it was clicked.
// Recorded as a button, selected while ticked.
bool checkbox(std::string_view label, bool& value);

// A slider of whole numbers from `min` to `max` under the fixed id `id`, its value shown with
// `suffix` after it. Recorded as a field holding the shown value.
struct Slide {
  bool changed = false;   // the value changed this frame
  bool dragging = false;  // held by the pointer (not a typed value)
  bool released = false;  // let go this frame after a change
};
Slide slider(std::string_view id, int& value, int min, int max, std::string_view suffix = {}, float width = 0);

// A progress bar filled to `fraction` (0 to 1) with `overlay` over it, `width` wide (0: full).
void progress(float fraction, std::string_view overlay, ImU32 fill, float width = 0);
// A filled rectangle in `list` (the window's, or the background's), recorded in `window`.
void rect_filled(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 colour, std::string_view window = {});

// Pushes an id for one slot of a list and pops it at the end of the scope.
class SlotId {
 public:
  explicit SlotId(int slot) { ImGui::PushID(slot); }
  ~SlotId() { ImGui::PopID(); }
  SlotId(const SlotId&) = delete;
  SlotId& operator=(const SlotId&) = delete;
};

}  // namespace engine::gui
