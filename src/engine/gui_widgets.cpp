/*
 * Draws the engine's widgets through ImGui and, while recording is on, notes what was drawn as
 * plain data that tests can search. Most widgets follow one path: derive an id apart from the
 * shown text, let ImGui handle layout and input, draw the text straight into the draw list, then
 * pass the result to record(). Look, recording and fonts live in a ContextData reached through the
 * current context's UserData, so switching contexts switches all three. Several helpers depend on
 * ImGui's last item, so the order of calls within them matters.
 */
#include "engine/gui_widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "engine/gui.hpp"

namespace engine::gui {

namespace {

// UserData is cast unchecked: whatever a context holds there must be a ContextData or null.
ContextData* data() {
  if (!ImGui::GetCurrentContext()) return nullptr;
  return static_cast<ContextData*>(ImGui::GetIO().UserData);
}

// Contexts made outside GuiContexts (none in the engine) draw with ImGui's defaults.
ContextData& fallback() {
  // One per thread, and it keeps its state between calls, so contexts without data on the same
  // thread share a look and a recording.
  thread_local ContextData d;
  return d;
}

ContextData& current() {
  ContextData* d = data();
  return d ? *d : fallback();
}

// Never a null pointer, so that ImGui reads an empty range as empty.
const char* begin_of(std::string_view s) { return s.empty() ? "" : s.data(); }
// Built on begin_of() so that both ends lie in the same array even for an empty view, whose own
// data pointer may be null.
const char* end_of(std::string_view s) { return begin_of(s) + s.size(); }

// The window an item belongs to: the nearest window that is neither a child, a popup nor a
// tooltip, by the part of its name after "###".
std::string owner_id() {
  // The read variant does not mark the window as written to, so recording alone cannot make
  // ImGui's default window appear.
  ImGuiWindow* w = ImGui::GetCurrentWindowRead();
  if (!w) return {};
  constexpr ImGuiWindowFlags inner = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip;
  while ((w->Flags & inner) && w->ParentWindow) w = w->ParentWindow;
  std::string_view name = w->Name;
  // A window named "Chat###chat" gives "chat"; a name without "###" is given whole. Entries in a
  // combo's popup are thus recorded under the window that holds the combo.
  auto at = name.find("###");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 3));
}

// Adds one item and gives a pointer to it so the caller can fill in the remaining fields, or null
// while recording is off. The pointer reaches into the vector: use it before the next record,
// which may move the items.
Shown* record(Shown::Kind kind, std::string_view text, ImU32 colour, ImVec2 min, ImVec2 max) {
  Recording& r = current().recording;
  if (!r.on) return nullptr;
  Shown s;
  s.kind = kind;
  s.window = owner_id();
  s.text = std::string(text);
  s.colour = colour;
  s.min = min;
  s.max = max;
  r.items.push_back(std::move(s));
  return &r.items.back();
}

// Takes the rectangle of ImGui's last item, so it must run before another item is submitted.
Shown* record_item(Shown::Kind kind, std::string_view text, ImU32 colour) {
  return record(kind, text, colour, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// 32-bit FNV-1a over the whole text; the unsigned product wraps by design. Hashing the label here,
// instead of giving it to ImGui as an id string, keeps "##" inside a label from having any effect
// on the id.
std::uint32_t fnv(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A text wrapped at `width` as one item. Only the lines inside the clip rectangle are drawn,
// each with its own call: ImGui's own wrapped text emits every glyph of the text into one draw
// call, which stops on an assertion past 16384 glyphs.
void wrapped(std::string_view s, ImU32 colour, float width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // No item is submitted on this path, so ImGui's last item is still the one before.
  if (window->SkipItems) return;
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float scale = size / font->FontSize;
  const float line_height = ImGui::GetTextLineHeight();
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect clip = window->ClipRect;
  ImDrawList* list = window->DrawList;
  const char* at = begin_of(s);
  const char* const end = end_of(s);
  float widest = 0;
  int lines = 0;
  // The second condition gives an empty text one line of height. "a\n\nb" takes three lines, while
  // the newline ending "a\n" adds none, because the loop stops once `at` reaches the end.
  while (at < end || lines == 0) {
    const char* paragraph = std::find(at, end, '\n');
    const char* line = at;
    do {
      // Stops at the paragraph's end at the latest; the floor of 1 keeps a zero or negative width
      // from reaching ImGui.
      const char* stop = font->CalcWordWrapPositionA(scale, line, paragraph, std::max(width, 1.0f));
      // At least one whole character a line, so that a glyph wider than the width still shows.
      if (stop == line && line < paragraph) {
        stop = line + 1;
        while (stop < paragraph && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80) ++stop;
      }
      const float y = pos.y + float(lines) * line_height;
      // Lines that only touch the clip rectangle still count as inside. Only drawn lines are
      // measured, so the item's width follows the visible lines.
      if (y + line_height >= clip.Min.y && y <= clip.Max.y) {
        list->AddText(font, size, {pos.x, y}, colour, line, stop);
        widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, line, stop).x);
      }
      // Counted for skipped lines too: the item's height must cover the whole text, or scrolling
      // would shift as lines come into view.
      ++lines;
      line = stop;
      // A wrapped line does not start with the blanks it broke at.
      while (line < paragraph && (*line == ' ' || *line == '\t')) ++line;
    } while (line < paragraph);
    at = paragraph < end ? paragraph + 1 : end;
    // The last paragraph has no newline after it, so nothing is left to lay out.
    if (paragraph == end) break;
  }
  const ImVec2 item{std::max(widest, std::min(width, widest)), float(lines) * line_height};
  const ImRect bb(pos, {pos.x + item.x, pos.y + item.y});
  ImGui::ItemSize(item);
  // Id 0 makes an item that takes no input but still sets the last item's rectangle, which
  // record_item() and hover tests read.
  ImGui::ItemAdd(bb, 0);
}

void show_tip(std::string_view s) {
  ImGui::BeginTooltip();
  // Must come after BeginTooltip(), so that the current window is the tooltip.
  shadow();
  // Wraps at 35 times the font size: 560 pixels at a size of 16.
  wrapped(s, ImGui::GetColorU32(ImGuiCol_Text), ImGui::GetFontSize() * 35.0f);
  ImGui::EndTooltip();
}

// The shared body of both button() overloads, which differ only in how they make the id. It does
// its own layout and drawing because ImGui's button would cut the label at "##" and has no stroke
// or text colour per state.
bool button_at(ImGuiID id, std::string_view label, const ButtonLook& look) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const Look& l = current().look;
  const ImVec2 text_size = ImGui::CalcTextSize(begin_of(label), end_of(label), false);
  const ImVec2 pad = look.link ? ImVec2(0, 0) : look.small ? ImVec2(style.FramePadding.x, 0) : style.FramePadding;
  const ImVec2 size = ImGui::CalcItemSize(look.size, text_size.x + pad.x * 2, text_size.y + pad.y * 2);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, {pos.x + size.x, pos.y + size.y});

  bool pressed = false;
  // Stays in force when ItemAdd() reports the button as clipped, so an unseen button is recorded
  // with the inactive text colour.
  ImU32 text_colour = l.inactive.text;
  ImGui::BeginDisabled(!look.enabled);
  ImGui::ItemSize(size, pad.y);
  if (ImGui::ItemAdd(bb, id)) {
    bool hovered = false;
    bool held = false;
    pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    // A button held while the pointer has moved off it looks inactive, as letting go there does
    // not press it.
    const StateLook& state = held && hovered ? l.active : hovered ? l.hovered : l.inactive;
    ImDrawList* list = window->DrawList;
    if (look.link) {
      text_colour = l.link;
    } else {
      const bool plain_selected = look.selected && !hovered && !held;
      // Selection outranks hovering for the fill, but a held button shows its state's fill.
      // GetColorU32() applies the style's alpha, which is how a disabled button fades.
      list->AddRectFilled(bb.Min, bb.Max, ImGui::GetColorU32(look.selected && !held ? l.selection_fill : state.fill));
      list->AddRect(bb.Min, bb.Max, ImGui::GetColorU32(look.selected ? l.selection_stroke : state.stroke), 0, 0, 1.0f);
      text_colour = plain_selected ? l.selection_stroke : state.text;
    }
    // Centres the label and rounds down to whole pixels so glyphs stay sharp: in a button 100 wide
    // at x = 0, a label 41 wide starts at 29, not 29.5.
    const ImVec2 at{IM_FLOOR(bb.Min.x + (size.x - text_size.x) * 0.5f), IM_FLOOR(bb.Min.y + (size.y - text_size.y) * 0.5f)};
    list->PushClipRect(bb.Min, bb.Max, true);
    list->AddText(at, ImGui::GetColorU32(text_colour), begin_of(label), end_of(label));
    if (look.link && hovered)
      list->AddLine({at.x, at.y + text_size.y}, {at.x + text_size.x, at.y + text_size.y}, ImGui::GetColorU32(text_colour));
    list->PopClipRect();
  }
  ImGui::EndDisabled();
  // Recorded whether or not it was visible, with the look's colour before any alpha, so a disabled
  // button keeps the same recorded colour.
  if (Shown* s = record(Shown::Kind::Button, label, text_colour, bb.Min, bb.Max)) {
    s->enabled = look.enabled;
    s->selected = look.selected;
    s->tip = std::string(look.tip);
  }
  if (!look.tip.empty() && ImGui::IsItemHovered()) show_tip(look.tip);
  return pressed && look.enabled;
}

// The string a text edit is bound to, with its caps.
struct Bound {
  // Not owned; the string must outlive the InputText call that uses this.
  std::string* value = nullptr;
  std::size_t max_bytes = 0;
  std::optional<std::size_t> max_chars;
};

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Keeps the text within its caps: what was just typed or pasted (before the cursor) goes first,
// whole characters at a time, in one cut.
void keep_caps(ImGuiInputTextCallbackData* data, const Bound& bound) {
  const std::string_view all(data->Buf, std::size_t(data->BufTextLen));
  std::size_t extra_bytes = all.size() > bound.max_bytes ? all.size() - bound.max_bytes : 0;
  const std::size_t chars = bound.max_chars ? count_chars(all) : 0;
  std::size_t extra_chars = bound.max_chars && chars > *bound.max_chars ? chars - *bound.max_chars : 0;
  if (extra_bytes == 0 && extra_chars == 0) return;
  // Measures the part before deleting it, since `all` views the buffer that DeleteChars() shifts.
  // The subtractions stop at zero because a whole character may remove more bytes than were over.
  const auto cut = [&](int from, int to) {
    const std::string_view part = all.substr(std::size_t(from), std::size_t(to - from));
    extra_bytes -= std::min(extra_bytes, part.size());
    extra_chars -= std::min(extra_chars, count_chars(part));
    data->DeleteChars(from, to - from);
  };
  int end = data->CursorPos;
  int start = end;
  std::size_t bytes = 0, count = 0;
  // Steps back from the cursor until both excesses are covered. With a cap of 5 characters,
  // "abcdeXY" and the cursor at its end, `start` goes from 7 to 5 and "XY" is removed.
  while ((bytes < extra_bytes || count < extra_chars) && start > 0) {
    --start;
    while (start > 0 && continuation(all[std::size_t(start)])) --start;
    bytes = std::size_t(end - start);
    ++count;
  }
  if (end > start) cut(start, end);
  if (extra_bytes > 0 || extra_chars > 0) {
    // The cursor stood too near the start: the rest goes from the end.
    std::string_view kept(data->Buf, std::size_t(data->BufTextLen));
    // With a cap of 3 characters, "abcdef" and the cursor after "a", the first cut leaves "bcdef"
    // and this one leaves "bcd".
    kept = cut_to_bytes(kept, bound.max_bytes);
    if (bound.max_chars) kept = cut_to_chars(kept, *bound.max_chars);
    data->DeleteChars(int(kept.size()), data->BufTextLen - int(kept.size()));
  }
}

int on_edit(ImGuiInputTextCallbackData* data) {
  auto* bound = static_cast<Bound*>(data->UserData);
  // ImGui asks for room or reports a new length here. The resize may move the string's storage, so
  // Buf must be pointed at it again.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    bound->value->resize(std::size_t(data->BufTextLen));
    data->Buf = bound->value->data();
  } else if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
    keep_caps(data, *bound);
  }
  return 0;
}

bool enter_pressed() {
  // The false turns key repeat off, so a held Enter counts once.
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

// --- the context's extras

Look& look() { return current().look; }
// The reference belongs to the context current at the call; fetch it again after a switch.
Recording& recording() { return current().recording; }
const Fonts& fonts() { return current().fonts; }

// Compares the whole text and gives the earliest match, or null. The pointer reaches into `items`
// and lasts only until that vector changes.
const Shown* Recording::find(Shown::Kind kind, std::string_view text, std::optional<std::string_view> in) const {
  for (const Shown& s : items)
    if (s.kind == kind && s.text == text && (!in || s.window == *in)) return &s;
  return nullptr;
}

const Shown* Recording::window(std::string_view id) const {
  for (const Shown& s : items)
    if (s.kind == Shown::Kind::Window && s.window == id) return &s;
  return nullptr;
}

// Matches the field's id alone, so if two windows use the same id, the one drawn first is found.
const Shown* Recording::field(std::string_view id) const {
  for (const Shown& s : items)
    if (s.kind == Shown::Kind::Field && s.name == id) return &s;
  return nullptr;
}

std::vector<const Shown*> Recording::all(Shown::Kind kind, std::optional<std::string_view> in) const {
  std::vector<const Shown*> out;
  for (const Shown& s : items)
    if (s.kind == kind && (!in || s.window == *in)) out.push_back(&s);
  return out;
}

// Gives copies, which stay valid after the recording changes, unlike the pointers from all().
std::vector<std::string> Recording::texts(std::string_view in) const {
  std::vector<std::string> out;
  for (const Shown* s : all(Shown::Kind::Text, in)) out.push_back(s->text);
  return out;
}

// --- UTF-8

std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[n] is the first byte left out, and it is in range because the text is longer than the
  // cap. For "aé" (3 bytes) and a cap of 2, that byte continues the "é", so n drops to 1 and "a"
  // remains.
  std::size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view cut_to_chars(std::string_view text, std::size_t max_chars) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Cuts only where the next character begins, so the last kept one has all its bytes: "éa" with
    // a cap of 1 gives the two bytes of "é".
    if (seen == max_chars) return text.substr(0, i);
    ++seen;
  }
  return text;
}

// --- windows

void shadow() {
  const Look& l = current().look;
  if (l.shadow_offset.x == 0 && l.shadow_offset.y == 0) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImVec2 a = w->Pos;
  const ImVec2 b{w->Pos.x + w->Size.x, w->Pos.y + w->Size.y};
  const ImVec2 o = l.shadow_offset;
  ImDrawList* list = w->DrawList;
  // The strips lie outside the window, where its own clip rectangle would hide them.
  list->PushClipRectFullScreen();
  // One strip on the right, one below. For a window from (0, 0) to (100, 50) and an offset of (4,
  // 4), they span (100, 4)-(104, 54) and (4, 50)-(100, 54): they meet without overlapping, so a
  // translucent shadow has no darker corner.
  list->AddRectFilled({b.x, a.y + o.y}, {b.x + o.x, b.y + o.y}, l.shadow);
  list->AddRectFilled({a.x + o.x, b.y}, {b.x, b.y + o.y}, l.shadow);
  list->PopClipRect();
}

bool begin_window(std::string_view title, std::string_view id, bool* open, ImGuiWindowFlags flags,
                  std::optional<ImU32> title_colour) {
  // ImGui shows a window's name up to "##": the name holds the id alone, and the helper
  // draws the title itself.
  std::string name = "###";
  name.append(id);
  const bool visible = ImGui::Begin(name.c_str(), open, flags);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!(flags & ImGuiWindowFlags_NoTitleBar)) shadow();
  const ImU32 colour = title_colour.value_or(ImGui::GetColorU32(ImGuiCol_Text));
  if (!(flags & ImGuiWindowFlags_NoTitleBar)) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect bar = w->TitleBarRect();
    // ImGui's title bar buttons are as wide as the font size, so each one present takes that plus
    // the inner spacing from the title's room.
    const float button = ImGui::GetFontSize();
    float left = bar.Min.x + style.FramePadding.x;
    float right = bar.Max.x - style.FramePadding.x;
    if (!(flags & ImGuiWindowFlags_NoCollapse) && style.WindowMenuButtonPosition == ImGuiDir_Left)
      left += button + style.ItemInnerSpacing.x;
    if (!(flags & ImGuiWindowFlags_NoCollapse) && style.WindowMenuButtonPosition == ImGuiDir_Right)
      right -= button + style.ItemInnerSpacing.x;
    if (open) right -= button + style.ItemInnerSpacing.x;
    ImDrawList* list = w->DrawList;
    // The false replaces the current clip rectangle, which after Begin() covers the content and
    // not the title bar. The max keeps the rectangle from turning inside out in a very narrow
    // window.
    list->PushClipRect({left, bar.Min.y}, {std::max(left, right), bar.Max.y}, false);
    list->AddText({left, bar.Min.y + style.FramePadding.y}, colour, begin_of(title), end_of(title));
    list->PopClipRect();
  }
  // record() would name the parent for a child or popup window, so the window's own id is written
  // over it.
  if (Shown* s = record(Shown::Kind::Window, title, colour, w->Pos, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}))
    s->window = std::string(id);
  return visible;
}

// --- texts

void text(std::string_view s, const TextLook& look) {
  if (look.font) ImGui::PushFont(look.font);
  if (look.colour) ImGui::PushStyleColor(ImGuiCol_Text, *look.colour);
  // Read after the push, so it holds the override when there is one, with the style's alpha
  // applied.
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  if (look.wrap)
    wrapped(s, colour, ImGui::GetContentRegionAvail().x);
  else
    ImGui::TextUnformatted(begin_of(s), end_of(s));
  if (look.colour) ImGui::PopStyleColor();
  if (look.font) ImGui::PopFont();
  record_item(Shown::Kind::Text, s, colour);
}

void note_text(std::string_view s, ImU32 colour) { record_item(Shown::Kind::Text, s, colour); }
void note_image() { record_item(Shown::Kind::Image, {}, 0); }

Shown* note(Shown::Kind kind, std::string_view s, ImU32 colour, ImVec2 min, ImVec2 max) {
  return record(kind, s, colour, min, max);
}

void text_coloured(ImVec4 colour, std::string_view s) { text(s, {ImGui::ColorConvertFloat4ToU32(colour)}); }

void tip(std::string_view s) {
  Recording& r = current().recording;
  // Goes to the newest recorded item, while the hover test uses ImGui's last item; call this right
  // after the widget so that both mean the same one.
  if (r.on && !r.items.empty()) r.items.back().tip = std::string(s);
  if (ImGui::IsItemHovered()) show_tip(s);
}

// --- buttons

bool button(std::string_view label, const ButtonLook& look) {
  // Two buttons with the same label in one id scope get the same id; the overload taking an int
  // keeps them apart.
  return button_at(ImGui::GetCurrentWindow()->GetID(int(fnv(label))), label, look);
}

bool button(int id, std::string_view label, const ButtonLook& look) {
  return button_at(ImGui::GetCurrentWindow()->GetID(id), label, look);
}

bool selectable(int id, std::string_view label, bool selected) {
  SlotId slot(id);
  // Taken before Selectable() moves the cursor on, so the label lands on the line itself.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Every entry has this same label, so only the slot id pushed above tells them apart.
  const bool pressed = ImGui::Selectable("##entry", selected);
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImGui::GetWindowDrawList()->AddText(at, colour, begin_of(label), end_of(label));
  if (Shown* s = record_item(Shown::Kind::Entry, label, colour)) s->selected = selected;
  return pressed;
}

// --- text edits

Edit text_edit(std::string_view id, std::string& value, const EditLook& look) {
  std::string label = "##";
  label.append(id);
  const std::string hint(look.hint);
  // The value as it may stand: up to a NUL, within both caps.
  value.resize(std::strlen(value.c_str()));
  // The order matters: the NUL cut comes first, then bytes, then characters, and each cut can only
  // shorten the text.
  value.resize(cut_to_bytes(value, look.max_bytes).size());
  if (look.max_chars) value.resize(cut_to_chars(value, *look.max_chars).size());

  // ImGui edits the string itself (growing it through the callback); the caps are kept after
  // each edit.
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit;
  if (look.password) flags |= ImGuiInputTextFlags_Password;
  if (look.select_all) flags |= ImGuiInputTextFlags_AutoSelectAll;
  Bound bound{&value, look.max_bytes, look.max_chars};
  // ImGui reads a negative width as a distance from the right edge, so -FLT_MIN reaches that edge.
  if (look.width != 0) ImGui::SetNextItemWidth(look.width < 0 ? -FLT_MIN : look.width);
  Edit out;
  // The size counts the terminating NUL as well, hence the + 1. ImGui calls on_edit() only during
  // this call, so `bound` can live on the stack.
  out.changed = ImGui::InputTextWithHint(label.c_str(), hint.c_str(), value.data(), value.capacity() + 1, flags,
                                         on_edit, &bound);
  out.active = ImGui::IsItemActive();
  // Leaving by Tab, Escape or a click also deactivates the field; the key test singles out Enter.
  out.entered = ImGui::IsItemDeactivated() && enter_pressed();
  // A password is recorded as empty text, so the recording never holds it.
  if (Shown* s = record_item(Shown::Kind::Field, look.password ? std::string_view() : std::string_view(value),
                             ImGui::GetColorU32(ImGuiCol_Text))) {
    s->name = std::string(id);
    s->focused = out.active;
    s->tip = hint;
  }
  return out;
}

bool text_edit_active() {
  const ImGuiContext& g = *GImGui;
  // InputTextState keeps the id of the last edited field after focus is gone, so it counts only
  // while it equals a nonzero active id.
  return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool text_edit_active(std::string_view window_id, std::string_view field_id) {
  std::string name = "###";
  name.append(window_id);
  ImGuiWindow* w = ImGui::FindWindowByName(name.c_str());
  if (!w) return false;
  std::string label = "##";
  label.append(field_id);
  // Rebuilds the id text_edit() gets directly in the window: its "##" label hashed with the
  // window's id as seed. A field inside a pushed id or a child window has another id and does not
  // match.
  return text_edit_active() && GImGui->ActiveId == ImHashStr(label.c_str(), label.size(), w->ID);
}

void focus_last_item() { ImGui::SetKeyboardFocusHere(-1); }

// --- choices and bars

void push_combo_fills(std::string_view label) {
  const Look& l = current().look;
  const ImGuiID id = ImGui::GetID(begin_of(label), end_of(label));
  // Repeats how BeginCombo() derives its popup's id from the combo's own, so this must run in the
  // same id scope as that call.
  const bool open = ImGui::IsPopupOpen(ImHashStr("##ComboPopup", 0, id), ImGuiPopupFlags_None);
  const ImU32 fill = open ? l.open.fill : l.inactive.fill;
  const ImU32 hovered_fill = open ? l.open.fill : l.hovered.fill;
  // The frame left of the arrow, then the arrow's button.
  for (ImGuiCol part : {ImGuiCol_FrameBg, ImGuiCol_Button}) ImGui::PushStyleColor(part, fill);
  for (ImGuiCol part : {ImGuiCol_FrameBgHovered, ImGuiCol_ButtonHovered}) ImGui::PushStyleColor(part, hovered_fill);
}

// Matches the two plain and two hovered colours pushed above; change the counts together.
void pop_combo_fills() { ImGui::PopStyleColor(4); }

std::optional<std::size_t> combo(std::string_view id, std::string_view shown,
                                 std::span<const std::string_view> entries, std::optional<std::size_t> selected,
                                 float width) {
  std::string label = "##";
  label.append(id);
  const ImGuiStyle& style = ImGui::GetStyle();
  // Position, width and draw list are read before BeginCombo(), because while the list is open the
  // current window is the popup.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = width > 0 ? width : ImGui::CalcItemWidth();
  const float h = ImGui::GetFrameHeight();
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (width > 0) ImGui::SetNextItemWidth(width);
  push_combo_fills(label);
  // ImGui shows a combo's text up to "##": the helper draws it itself.
  const bool open = ImGui::BeginCombo(label.c_str(), "");
  pop_combo_fills();
  const ImVec2 max{at.x + w, at.y + h};
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  // Leaves out the arrow's square button, as wide as the frame is high: a combo 200 wide and 20
  // high shows text up to 180.
  list->PushClipRect(at, {std::max(at.x, max.x - h), max.y}, true);
  list->AddText({at.x + style.FramePadding.x, at.y + style.FramePadding.y}, colour, begin_of(shown), end_of(shown));
  list->PopClipRect();
  // Recorded before its entries, so it precedes them in drawing order.
  if (Shown* s = record(Shown::Kind::Combo, shown, colour, at, max)) {
    s->name = std::string(id);
    for (std::string_view e : entries) s->entries.emplace_back(e);
  }
  std::optional<std::size_t> chosen;
  // EndCombo() may be called only when BeginCombo() returned true.
  if (open) {
    shadow();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (selectable(int(i), entries[i], selected == i)) chosen = i;
    ImGui::EndCombo();
  }
  return chosen;
}

bool checkbox(std::string_view label, bool& value) {
  SlotId id{int(fnv(label))};
  const bool clicked = ImGui::Checkbox("##box", &value);
  // Read before the label is submitted, since that becomes the last item. The recorded rectangle
  // is therefore the box alone, the part that takes clicks.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(begin_of(label), end_of(label));
  if (Shown* s = record(Shown::Kind::Button, label, colour, min, max)) s->selected = value;
  return clicked;
}

Slide slider(std::string_view id, int& value, int min, int max, std::string_view suffix, float width) {
  std::string label = "##";
  label.append(id);
  // The suffix is shown, never read as a format.
  std::string format = "%d";
  // Doubles each percent sign: the suffix "%" makes the format "%d%%", which shows 50 as "50%".
  for (char c : suffix) format += c == '%' ? std::string("%%") : std::string(1, c);
  if (width != 0) ImGui::SetNextItemWidth(width < 0 ? -FLT_MIN : width);
  Slide out;
  // AlwaysClamp holds typed values to the range too, not only dragged ones.
  out.changed = ImGui::SliderInt(label.c_str(), &value, min, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
  const ImGuiID item = ImGui::GetItemID();
  // A slider being typed into is active as well, so the temporary text input is ruled out.
  out.dragging = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::TempInputIsActive(item);
  out.released = ImGui::IsItemDeactivatedAfterEdit();
  std::string shown = std::to_string(value);
  shown.append(suffix);
  if (Shown* s = record_item(Shown::Kind::Field, shown, ImGui::GetColorU32(ImGuiCol_Text))) {
    s->name = std::string(id);
    s->focused = ImGui::IsItemActive();
  }
  return out;
}

void progress(float fraction, std::string_view overlay, ImU32 fill, float width) {
  ImGui::PushStyleColor(ImGuiCol_PlotHistogram, fill);
  // The empty overlay suppresses the percentage ImGui would otherwise write; the caller's text is
  // drawn over the bar below.
  ImGui::ProgressBar(fraction, {width > 0 ? width : -FLT_MIN, 0}, "");
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 size = ImGui::CalcTextSize(begin_of(overlay), end_of(overlay), false);
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->PushClipRect(min, max, true);
  list->AddText({IM_FLOOR((min.x + max.x - size.x) / 2), IM_FLOOR((min.y + max.y - size.y) / 2)}, colour,
                begin_of(overlay), end_of(overlay));
  list->PopClipRect();
  if (Shown* s = record(Shown::Kind::Bar, overlay, fill, min, max)) s->fraction = fraction;
}

void rect_filled(ImDrawList* list, ImVec2 min, ImVec2 max, ImU32 colour, std::string_view window) {
  list->AddRectFilled(min, max, colour);
  // The list need not belong to the current window, so the caller's id replaces the one record()
  // found, even when it is empty.
  if (Shown* s = record(Shown::Kind::Rect, {}, colour, min, max)) s->window = std::string(window);
}

}  // namespace engine::gui
