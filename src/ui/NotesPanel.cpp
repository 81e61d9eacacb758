// NotesPanel: slide animation, drawing, hit testing, input and the note list of the notes panel
// (see NotesPanel.h). UI thread only; physical pixels of the client area, lengths in DIPs × dpr.
#include "ui/NotesPanel.h"

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/StringConv.h"
#include "notes/NoteColors.h"
#include "notes/NoteIds.h"
#include "notes/RelativeTime.h"
#include "render/D2DContext.h"
#include "render/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace Quillmere {

namespace {

// Runs a panel of note cards that slides in from the right edge, edits a note in place and reports
// changes through callbacks. OnLButtonDown asks HitTest what lies under the pointer and passes the
// answer to the delete, colour, edit or navigation step. Input and drawing share the note list,
// the hovered index, the scroll offset and the editor's index, so code that shortens or reorders
// the list must bring the others into line. Typed text stays in the editor until CommitEdit copies
// it into the note. SetShown sets a goal, and repeated calls of AdvanceAnimation move the panel
// there.
constexpr Color kDeleteRed{0.8f, 0.2f, 0.2f, 1.0f};
constexpr float kSettleTolerance = 0.001f;
constexpr float kMinStep = 0.001f; // seconds
constexpr float kMaxStep = 0.05f;
// Larger than the drawn radius, to make a small dot easier to hit. Swatch centres are 16 DIPs
// apart, so the hit circles of two neighbours just touch.
constexpr float kSwatchHitRadius = 8.0f;
constexpr float kSwatchRadius = 5.0f;
constexpr float kCaretDipsPerChar = 6.5f; // an estimate, not a measurement of the layout

// Palette and note colours are drawn solid whatever alpha they carry; the stored colour is not
// changed.
Color Opaque(Color c) {
    c.a = 1.0f;
    return c;
}

} // namespace

NotesPanel::NotesPanel() : clock(WallClockMs) {}

NotesPanel::~NotesPanel() = default;

// Old formats are released before the null check, so a null context leaves none behind and Draw
// then paints nothing. The scale is read before the formats are made, and a reported scale of zero
// or less counts as 1.
void NotesPanel::Init(D2DContext* ctx) {
    context = ctx;
    formats = Formats{};
    if (context == nullptr) return;
    dpr = context->Dpr() > 0.0f ? context->Dpr() : 1.0f;
    constexpr WordWrapping wrap = WordWrapping::Wrap;
    formats.title =
        context->MakeTextFormat({.size = 18.0f, .weight = kFontWeightSemiBold, .wrapping = wrap});
    formats.body = context->MakeTextFormat(
        {.size = 13.0f, .paragraph = ParagraphAlignment::Near, .wrapping = wrap});
    formats.small = context->MakeTextFormat({.size = 11.0f, .wrapping = wrap});
    formats.smallBold = context->MakeTextFormat({.size = 11.0f,
                                                 .weight = kFontWeightSemiBold,
                                                 .alignment = TextAlignment::Center,
                                                 .wrapping = wrap});
    formats.largeIcon = context->MakeTextFormat(
        {.size = 33.0f, .alignment = TextAlignment::Center, .wrapping = wrap, .icon = true});
    formats.headerIcon = context->MakeTextFormat(
        {.size = 15.0f, .alignment = TextAlignment::Center, .wrapping = wrap, .icon = true});
}

// An empty function puts the wall clock back, so the clock can be called without a test for null.
void NotesPanel::SetClockForTesting(std::function<std::uint64_t()> c) {
    clock = c ? std::move(c) : std::function<std::uint64_t()>(WallClockMs);
}

void NotesPanel::Invalidate() {
    if (onInvalidate) onInvalidate();
}

// --- Showing and sliding ------------------------------------------------------------------------

void NotesPanel::SetShown(bool shown) {
    // Hiding ends an edit by keeping it: typed text is written to its note before the panel slides
    // away. The hover goes too, so no delete button is waiting when the panel comes back.
    if (!shown) {
        CommitEdit();
        hoveredIndex = -1;
    }
    // This sets the goal of the slide and leaves the open fraction alone, so reversing halfway
    // continues from where the panel stands.
    targetOpen = shown;
    Invalidate();
}

// Moves the blink clock exactly to its next phase boundary, for a caller that wakes once per phase
// instead of once per frame. At 730 ms the clock is 230 into its phase, so it advances by 270 to
// 1000 and the caret shows again.
bool NotesPanel::NextCaretPhase() {
    if (!editor.IsEditing()) return false;
    const std::uint64_t phase = NoteEditor::kBlinkPhaseMs;
    const bool changed = editor.AdvanceCaretClock(phase - editor.CaretClockMs() % phase);
    if (changed) Invalidate();
    return changed;
}

NotesAnimationStep NotesPanel::AdvanceAnimation(float dt) {
    // A long pause between frames counts as at most 0.05 s, so the slide does not jump to its end
    // after a stall. The lower bound makes a step of zero or less still move the panel forward.
    dt = std::clamp(dt, kMinStep, kMaxStep);
    NotesAnimationStep step;

    const float target = targetOpen ? 1.0f : 0.0f;
    const float before = openFraction;
    if (openFraction < target)
        openFraction = std::min(target, openFraction + dt * kSlideRate);
    else if (openFraction > target)
        openFraction = std::max(target, openFraction - dt * kSlideRate);
    // Snapping the last thousandth lets the slide end exactly at its target.
    if (std::fabs(openFraction - target) <= kSettleTolerance) openFraction = target;
    if (openFraction != before) step.changed = true;

    // The blink uses the limited step too, in whole milliseconds: a frame of 0.0167 s adds 16 ms.
    const auto ms = static_cast<std::uint64_t>(dt * 1000.0f);
    if (editor.AdvanceCaretClock(ms)) step.changed = true;

    // Settled speaks of the slide alone. A caret may still be blinking in a settled panel, so a
    // caller that stops its frames here needs NextCaretPhase to keep the blink going.
    step.settled = std::fabs(openFraction - target) <= kSettleTolerance;
    return step;
}

// The right edge stays at the client's edge and the left one moves, so a half-open panel is a
// rectangle of half the width. Cards and buttons are laid out from this rectangle and follow it
// during the slide.
RectF NotesPanel::PanelRect(float clientWidth, float top, float bottom) const {
    return RectF{clientWidth - kPanelWidth * dpr * openFraction, top, clientWidth, bottom};
}

bool NotesPanel::IsVisible() const {
    // Half a physical pixel is the limit, below which the panel has no width worth showing.
    return kPanelWidth * dpr * openFraction > 0.5f;
}

// --- Geometry -----------------------------------------------------------------------------------

RectF NotesPanel::CardRect(int index, const RectF& rect) const {
    // The scroll offset is kept in DIPs and multiplied by the scale here, so it still means the
    // same place in the list after a DPI change. A card scrolled out of sight gets a rectangle
    // outside the list, which Draw skips.
    const float s = dpr;
    const float y = rect.top + kHeaderHeight * s + 8.0f * s +
                    static_cast<float>(index) * kCardPitch * s - s * scroll;
    return RectF{rect.left + 8.0f * s, y, rect.right - 8.0f * s, y + kCardHeight * s};
}

int NotesPanel::CardIndexAt(PointF p, const RectF& rect) const {
    const float s = dpr;
    const float listTop = rect.top + kHeaderHeight * s;
    if (p.x < rect.left || p.x > rect.right || p.y < listTop || p.y >= rect.bottom) return -1;
    const float offset = (p.y - listTop + s * scroll) / (kCardPitch * s);
    const int index = static_cast<int>(offset); // truncation; offset is not negative here
    if (index < 0 || index >= static_cast<int>(notes.size())) return -1;
    return index;
}

// Tests from the specific to the general: header buttons before the header, then on a card the
// delete button, the swatches and the text, with the card itself as the remainder. The positions
// repeat numbers used by DrawHeader and DrawCard, so moving a control means changing both places.
NotesPanelHit NotesPanel::HitTest(PointF p, const RectF& rect) const {
    using Kind = NotesPanelHit::Kind;
    if (!rect.Contains(p)) return {};
    const float s = dpr;

    if (p.y < rect.top + kHeaderHeight * s) {
        const bool buttonRow = p.y >= rect.top + 8.0f * s && p.y < rect.top + 40.0f * s;
        // The export button is drawn when there are notes, so with an empty list its place counts
        // as plain header.
        if (buttonRow && !notes.empty() && p.x >= rect.right - 140.0f * s &&
            p.x < rect.right - 104.0f * s)
            return {Kind::Export};
        if (buttonRow && p.x >= rect.right - 100.0f * s && p.x < rect.right - 8.0f * s)
            return {Kind::NewNote};
        return {Kind::Header};
    }

    const int index = CardIndexAt(p, rect);
    if (index < 0) return {Kind::ListMiss};

    const float top = CardRect(index, rect).top;
    // The card ends 8 DIPs inside the panel and its content another 10 inside the card, which
    // makes 18. The delete button therefore runs from 38 to 18 DIPs left of the panel's edge, the
    // same as 30 to 10 from the card's edge in DrawCard.
    const float textRight = rect.right - 18.0f * s;
    // The delete button is drawn on the hovered card only, and only a drawn button deletes.
    if (index == hoveredIndex && p.x >= textRight - 20.0f * s && p.x < textRight &&
        p.y >= top + 6.0f * s && p.y < top + 26.0f * s)
        return {Kind::Delete, index};
    for (int i = 0; i < static_cast<int>(noteColorPalette.size()); ++i) {
        const float dx = p.x - (rect.left + 28.0f * s + 16.0f * s * static_cast<float>(i));
        const float dy = p.y - (top + 35.0f * s);
        if (std::sqrt(dx * dx + dy * dy) <= kSwatchHitRadius * s) return {Kind::Swatch, index, i};
    }
    if (p.x >= rect.left + 23.0f * s && p.x < textRight && p.y >= top + 46.0f * s &&
        p.y < top + 112.0f * s)
        return {Kind::Text, index};
    return {Kind::Card, index};
}

// Finds the swatch to ring for a colour by comparing red and green, each with a tolerance of 0.05,
// and takes the first that fits: a red of 0.52 fits a swatch at 0.50, one of 0.57 does not. The
// result is -1 when none fits, and then no swatch is ringed.
int NotesPanel::MatchingSwatch(const Color& color) {
    for (int i = 0; i < static_cast<int>(noteColorPalette.size()); ++i) {
        const Color& swatch = noteColorPalette[static_cast<std::size_t>(i)];
        if (std::fabs(color.r - swatch.r) < 0.05f && std::fabs(color.g - swatch.g) < 0.05f)
            return i;
    }
    return -1;
}

std::u16string NotesPanel::HeaderTitle(std::size_t count) {
    if (count == 0) return u"Notes";
    // Room for the longest case: a 64-bit count has up to 20 digits, which with "Notes (", ")" and
    // the final zero makes 29.
    char label[40];
    std::snprintf(label, sizeof label, "Notes (%zu)", count);
    return FromUtf8(label);
}

float NotesPanel::MaxScroll(const RectF& rect) const {
    // The visible list is the panel below its header; the last card's bottom may come up to
    // the panel's bottom edge and no further.
    const float listHeight = rect.bottom - (rect.top + kHeaderHeight * dpr);
    // The height arrives in physical pixels and is divided by the scale because the scroll offset
    // is in DIPs. When the cards are shorter than the list the difference is negative, and zero
    // keeps the list from scrolling.
    return std::max(0.0f, static_cast<float>(notes.size()) * kCardPitch - listHeight / dpr);
}

// --- Input --------------------------------------------------------------------------------------

bool NotesPanel::OnLButtonDown(PointF p, const RectF& rect) {
    using Kind = NotesPanelHit::Kind;
    // A false result means the click was not used here and the caller may pass it on.
    if (!AcceptsInput()) return false;
    const NotesPanelHit hit = HitTest(p, rect);
    switch (hit.kind) {
    case Kind::Outside:
    case Kind::Header:
        return false;
    case Kind::Export: // an edit in progress stays open
        if (onExport) onExport();
        return true;
    case Kind::NewNote:
        CommitEdit();
        if (onAddNote) onAddNote();
        return true;
    case Kind::ListMiss:
        // A click on the empty part of the list finishes an edit but still reports the click as
        // not taken.
        CommitEdit();
        return false;
    case Kind::Delete:
        DeleteNote(hit.index, rect);
        return true;
    case Kind::Swatch: // an edit in progress stays open
        SetColor(hit.index, hit.swatch);
        return true;
    case Kind::Text:
        StartEdit(hit.index);
        return true;
    case Kind::Card: {
        CommitEdit();
        const int page = notes[static_cast<std::size_t>(hit.index)].page;
        // A note can name a page the open document lacks. The click is still taken and any edit is
        // committed, but no navigation is asked for.
        if (!IsPageKnown(page))
            LogInfo("Notes panel: note on page %d, which this document does not have; not "
                    "navigating",
                    page);
        else if (onNavigate)
            onNavigate(page);
        return true;
    }
    }
    return false;
}

bool NotesPanel::UpdateHover(PointF p, const RectF& rect) {
    // A panel that takes no input has no hovered card, so this also clears an old hover.
    const int index = AcceptsInput() ? CardIndexAt(p, rect) : -1;
    if (index == hoveredIndex) return false;
    hoveredIndex = index;
    Invalidate();
    return true;
}

bool NotesPanel::ClearHover() {
    if (hoveredIndex < 0) return false;
    hoveredIndex = -1;
    Invalidate();
    return true;
}

bool NotesPanel::OnWheel(float delta, PointF p, const RectF& rect) {
    if (!AcceptsInput()) return false;
    const float before = scroll;
    // A wheel notch is 120 units, so one notch moves the list by kWheelStep and finer wheels move
    // it by a share. The upper limit is applied first and zero last; at the top, a notch upwards
    // gives a negative offset that returns to 0 and asks for no repaint.
    scroll = std::min(scroll - delta / 120.0f * kWheelStep, MaxScroll(rect));
    scroll = std::max(0.0f, scroll);
    if (scroll != before) Invalidate();
    // The cards moved under a pointer that stayed still, so the hovered card is looked up again.
    // Otherwise the delete button would stay with a card that has moved away.
    UpdateHover(p, rect);
    return true;
}

// Escape is answered here and in OnKeyDown. Whichever call comes first ends the edit, and the
// other finds none running and returns false.
bool NotesPanel::OnChar(char16_t c) {
    switch (editor.OnChar(c)) {
    case NoteEditor::CharResult::NotEditing:
        return false;
    case NoteEditor::CharResult::Cancel:
        CancelEdit();
        return true;
    case NoteEditor::CharResult::Taken:
        Invalidate();
        return true;
    }
    return false;
}

bool NotesPanel::OnKeyDown(int key) {
    if (!editor.IsEditing()) return false;
    using Command = NoteEditor::Command;
    switch (key) {
    // Tab leaves the edit and keeps the text, where Escape throws it away.
    case kKeyTab:
        CommitEdit();
        return true;
    case kKeyEscape:
        CancelEdit();
        return true;
    case kKeyHome:
        editor.Apply(Command::Home);
        break;
    case kKeyEnd:
        editor.Apply(Command::End);
        break;
    case kKeyLeft:
        editor.Apply(Command::Left);
        break;
    case kKeyRight:
        editor.Apply(Command::Right);
        break;
    case kKeyDelete:
        editor.Apply(Command::Delete);
        break;
    // Keys without a case are reported as not taken even during an edit; the text they produce
    // arrives through OnChar.
    default:
        return false;
    }
    Invalidate();
    return true;
}

// --- Editing and the note list
// --------------------------------------------------------------------

void NotesPanel::StartEdit(int index) {
    if (editor.Index() == index) {
        // A click into the card already being edited keeps what was typed.
        editor.Apply(NoteEditor::Command::End);
        Invalidate();
        return;
    }
    // The editor has one buffer, so text typed into another card must be written back before Begin
    // replaces it.
    CommitEdit();
    editor.Begin(index, notes[static_cast<std::size_t>(index)].text);
    Invalidate();
}

// Writes the typed text into its note and ends the edit. An empty buffer is not written: a note
// whose text was deleted entirely keeps its old text. The result tells whether the note was
// written, which is also true when the text is the same as before.
bool NotesPanel::CommitEdit() {
    if (!editor.IsEditing()) return false;
    const int index = editor.Index();
    // Decided before End, which empties the buffer and resets the index. The bound covers a list
    // that became shorter than the edited index.
    const bool write = !editor.Buffer().empty() && index < static_cast<int>(notes.size());
    if (write) notes[static_cast<std::size_t>(index)].text = editor.Buffer();
    // The edit ends before the callback runs, so a handler that comes back to CommitEdit finds
    // nothing to commit instead of repeating the write.
    editor.End();
    Invalidate();
    if (write && onNotesChanged) onNotesChanged();
    return write;
}

// Nothing has to be undone, because typing changes the editor's buffer and not the note.
void NotesPanel::CancelEdit() {
    if (!editor.IsEditing()) return;
    editor.End();
    Invalidate();
}

void NotesPanel::DeleteNote(int index, const RectF& rect) {
    // An edit on another card is saved first. It also has to end because removing a note shifts
    // the cards after it, and the editor's index would then point at the wrong one.
    CommitEdit();
    // The id is copied because the note is gone by the time the callback needs it.
    const std::uint64_t id = notes[static_cast<std::size_t>(index)].id;
    std::erase_if(notes, [id](const Note& note) { return note.id == id; });
    // The card that moved up under the pointer shows no delete button until the pointer moves,
    // so a second click on the same spot cannot delete it too.
    hoveredIndex = -1;
    // One card fewer can put the old offset past the new end of the list.
    scroll = std::clamp(scroll, 0.0f, MaxScroll(rect));
    if (onNoteDeleted) onNoteDeleted(id);
    if (onNotesChanged) onNotesChanged();
    Invalidate();
}

// The list keeps its length and order, so an edit in progress can go on, on this card or another.
// Both indexes must be valid, as those from HitTest are.
void NotesPanel::SetColor(int index, int swatch) {
    notes[static_cast<std::size_t>(index)].color =
        noteColorPalette[static_cast<std::size_t>(swatch)];
    if (onNotesChanged) onNotesChanged();
    Invalidate();
}

// Adds a note for a zero-based page, shows the panel if it is closing or closed, and starts an
// edit on the new card. Without a selection the text names the page as people count it: page 4
// gives "Note on page 5".
std::uint64_t NotesPanel::AddNote(int page, std::u16string_view selection) {
    CommitEdit();
    if (!targetOpen) SetShown(true);
    std::u16string text(selection);
    if (text.empty()) {
        char label[40];
        // The page is widened before 1 is added, so the largest int does not overflow.
        std::snprintf(label, sizeof label, "Note on page %lld", static_cast<long long>(page) + 1);
        text = FromUtf8(label);
    }
    const std::uint64_t idTick = clock();
    notes.push_back(MakeNote(notes, page, std::move(text), idTick, clock()));
    // Copied before the callback, because a handler may replace or reorder the list. That is also
    // why the card is searched for by id below instead of being taken as the last one.
    const std::uint64_t id = notes.back().id;
    if (onNotesChanged) onNotesChanged();
    // Typing right after making a note goes into it. The list is scrolled to the end (as far
    // as the last layout allows) so the card being edited is in sight.
    const auto index =
        std::find_if(notes.begin(), notes.end(), [id](const Note& note) { return note.id == id; });
    if (index != notes.end()) {
        editor.Begin(static_cast<int>(index - notes.begin()), index->text);
        // The panel's rectangle is not known here, so the scrolling is left to the next Draw,
        // which has it.
        scrollToEnd = true;
    }
    Invalidate();
    return id;
}

// Swaps the list without interrupting typing, by following the edited note through its id. If card
// 3 is edited and its note stands at 5 in the new list, the editor moves to 5 with its text and
// caret unchanged. If the note is gone, the edit ends and the typed text is dropped.
void NotesPanel::ReplaceNotesKeepingEdit(std::vector<Note> list) {
    std::optional<std::uint64_t> editedId;
    // Read from the old list, before the assignment replaces it.
    if (editor.IsEditing() && editor.Index() < static_cast<int>(notes.size()))
        editedId = notes[static_cast<std::size_t>(editor.Index())].id;
    notes = std::move(list);
    if (editedId) {
        const auto it = std::find_if(notes.begin(), notes.end(),
                                     [&](const Note& note) { return note.id == *editedId; });
        if (it == notes.end())
            editor.End();
        else
            editor.MoveTo(static_cast<int>(it - notes.begin()));
    }
    if (hoveredIndex >= static_cast<int>(notes.size())) hoveredIndex = -1;
    Invalidate();
}

// A negative count becomes 0. The cards are repainted because their page labels depend on which
// pages are known.
void NotesPanel::SetPageCount(int count) {
    pageCount = std::max(count, 0);
    Invalidate();
}

std::u16string NotesPanel::CardPageLabel(int page) const {
    if (!IsPageKnown(page)) return u"page unknown";
    return u"P." + FromUtf8(std::to_string(page + 1)); // page + 1 <= pageCount: no overflow
}

void NotesPanel::SetNotes(std::vector<Note> list) {
    // The edit is dropped without being committed, since its index belongs to the list being
    // replaced. Unlike ReplaceNotesKeepingEdit, this also resets hover and scroll, and it does not
    // call onNotesChanged.
    editor.End();
    notes = std::move(list);
    hoveredIndex = -1;
    scroll = 0.0f;
    scrollToEnd = false;
    Invalidate();
}

// --- Drawing ------------------------------------------------------------------------------------

void NotesPanel::Draw(DeviceContext* dc, const RectF& rect) {
    if (dc == nullptr || context == nullptr || openFraction < 0.01f) return;
    const float s = dpr;
    D2DContext& ctx = *context;

    dc->FillRectangle(rect, ctx.GetBrush(ctx.BackgroundColor()));
    dc->DrawLine({rect.left, rect.top}, {rect.left, rect.bottom}, ctx.GetBrush(ctx.BorderColor()),
                 1.0f);
    DrawHeader(*dc, rect);

    // Done before any card is placed, so the new offset applies to this same frame. If Draw
    // returned early above, the request stays pending for a later one.
    if (scrollToEnd) {
        scroll = MaxScroll(rect);
        scrollToEnd = false;
    }
    const RectF list{rect.left, rect.top + kHeaderHeight * s, rect.right, rect.bottom};
    // A card scrolled partly past the top is cut at the header's lower edge instead of covering
    // it. Each push needs its pop, so no return may be added between them.
    dc->PushAxisAlignedClip(list, AntialiasMode::PerPrimitive);
    if (notes.empty()) {
        DrawEmptyState(*dc, list);
    } else {
        // Read once per frame, so all cards measure their age against the same moment.
        const std::uint64_t now = clock();
        for (int i = 0; i < static_cast<int>(notes.size()); ++i) {
            const RectF card = CardRect(i, rect);
            if (card.bottom < list.top) continue;
            // Cards run downwards in index order, so after the first one below the list no later
            // one can be in sight.
            if (card.top > list.bottom) break;
            DrawCard(*dc, i, card, now);
        }
    }
    dc->PopAxisAlignedClip();
}

void NotesPanel::DrawHeader(DeviceContext& dc, const RectF& rect) {
    const float s = dpr;
    D2DContext& ctx = *context;
    const Brush* text = ctx.GetBrush(ctx.TextColor());
    const float headerBottom = rect.top + kHeaderHeight * s;

    dc.FillRectangle({rect.left, rect.top, rect.right, headerBottom},
                     ctx.GetBrush(ctx.BackgroundColor()));
    dc.DrawText(HeaderTitle(notes.size()), formats.title.get(),
                {rect.left + 14.0f * s, rect.top, rect.right - 14.0f * s, headerBottom}, text);

    if (!notes.empty()) {
        // The same 140 to 104 and 100 to 8 DIPs from the right edge that HitTest uses for the two
        // buttons.
        const RectF pill{rect.right - 140.0f * s, rect.top + 8.0f * s, rect.right - 104.0f * s,
                         rect.top + 40.0f * s};
        dc.DrawRoundedRectangle({pill, 16.0f * s, 16.0f * s}, text, 1.0f);
        dc.DrawText(u"\uE74B", formats.headerIcon.get(), pill, text);
    }
    const RectF add{rect.right - 100.0f * s, rect.top + 8.0f * s, rect.right - 8.0f * s,
                    rect.top + 40.0f * s};
    dc.DrawRoundedRectangle({add, 16.0f * s, 16.0f * s}, text, 1.0f);
    dc.DrawText(u"+ New Note", formats.smallBold.get(), add, text);

    dc.DrawLine({rect.left, headerBottom}, {rect.right, headerBottom},
                ctx.GetBrush(ctx.BorderColor()), 1.0f);
}

void NotesPanel::DrawCard(DeviceContext& dc, int index, const RectF& card, std::uint64_t now) {
    const float s = dpr;
    D2DContext& ctx = *context;
    const Note& note = notes[static_cast<std::size_t>(index)];
    const bool hovered = index == hoveredIndex;
    // The editor's index is -1 when nothing is edited, which no card's index equals.
    const bool editing = index == editor.Index();
    const float L = card.left, T = card.top, R = card.right, B = card.bottom;
    const Brush* text = ctx.GetBrush(ctx.TextColor());

    // Editing wins over hover, so the pointer resting on the edited card does not change its fill.
    const Color fill = editing   ? ctx.ActiveColor()
                       : hovered ? ctx.HoverColor()
                                 : ctx.BackgroundColor();
    dc.FillRoundedRectangle({card, 8.0f * s, 8.0f * s}, ctx.GetBrush(fill));
    dc.FillRoundedRectangle({{L, T + 6.0f * s, L + 5.0f * s, B - 6.0f * s}, 2.0f * s, 2.0f * s},
                            ctx.GetBrush(Opaque(note.color)));
    dc.DrawRoundedRectangle(
        {card, 8.0f * s, 8.0f * s},
        ctx.GetBrush(editing || hovered ? ctx.AccentColor() : ctx.BorderColor()),
        editing ? 1.5f : 0.5f);

    // "page unknown" is wider than "P.N": it takes 80 DIPs and the time moves right.
    const bool known = IsPageKnown(note.page);
    // At a scale of 1 the time starts at 57 from the card's left edge beside a known page and at
    // 101 beside an unknown one. It ends 34 short of the right edge, which leaves 4 DIPs before
    // the delete button.
    const float labelRight = L + (known ? 51.0f : 95.0f) * s;
    dc.DrawText(CardPageLabel(note.page), formats.smallBold.get(),
                {L + 15.0f * s, T + 8.0f * s, labelRight, T + 26.0f * s},
                known ? text : ctx.GetBrush(ctx.MutedTextColor()));
    const std::u16string when = FormatRelativeTime(note.createdAt, now);
    if (!when.empty())
        dc.DrawText(when, formats.small.get(),
                    {labelRight + 6.0f * s, T + 8.0f * s, R - 34.0f * s, T + 26.0f * s},
                    ctx.GetBrush(ctx.MutedTextColor()));

    if (hovered) {
        const RectF button{R - 30.0f * s, T + 6.0f * s, R - 10.0f * s, T + 26.0f * s};
        dc.FillRoundedRectangle({button, 4.0f * s, 4.0f * s}, ctx.GetBrush(kDeleteRed));
        // Centred in the button: the small format would set it against the button's left edge.
        dc.DrawText(u"\u2715", formats.smallBold.get(), button, text);
    }

    const int ringed = MatchingSwatch(note.color);
    for (int i = 0; i < static_cast<int>(noteColorPalette.size()); ++i) {
        const PointF centre{L + 20.0f * s + 16.0f * s * static_cast<float>(i), T + 37.0f * s};
        const Color swatch = Opaque(noteColorPalette[static_cast<std::size_t>(i)]);
        dc.FillEllipse({centre, kSwatchRadius * s, kSwatchRadius * s}, ctx.GetBrush(swatch));
        if (i == ringed)
            dc.DrawEllipse({centre, kSwatchRadius * s + 1.5f, kSwatchRadius * s + 1.5f}, text,
                           1.5f);
    }

    // During an edit this area shows the editor's buffer; the note's own text is still the old one
    // until the commit.
    const RectF area{L + 15.0f * s, T + 48.0f * s, R - 10.0f * s, B - 8.0f * s};
    if (editing)
        DrawEditor(dc, area);
    else if (!note.text.empty())
        dc.DrawText(note.text, formats.body.get(), area, text, DrawTextOptions::Clip);
}

void NotesPanel::DrawEditor(DeviceContext& dc, const RectF& area) {
    const float s = dpr;
    D2DContext& ctx = *context;
    dc.FillRoundedRectangle({area, 4.0f * s, 4.0f * s}, ctx.GetBrush(ctx.BackgroundColor()));
    dc.DrawRoundedRectangle({area, 4.0f * s, 4.0f * s}, ctx.GetBrush(ctx.AccentColor()), 1.0f);
    const RectF inner{area.left + 6.0f * s, area.top + 4.0f * s, area.right - 6.0f * s,
                      area.bottom - 4.0f * s};
    if (!editor.Buffer().empty())
        dc.DrawText(editor.Buffer(), formats.body.get(), inner, ctx.GetBrush(ctx.TextColor()),
                    DrawTextOptions::Clip);
    // The caret is placed by column times an average character width: column 10 at a scale of 1.5
    // gives 97.5 pixels. It is held inside the right edge for long lines, and it spans the height
    // of the box, not one line of text.
    if (editor.CaretVisible()) {
        const float x =
            std::min(inner.left + static_cast<float>(editor.CaretColumn()) * kCaretDipsPerChar * s,
                     inner.right - 1.0f);
        dc.DrawLine({x, inner.top + 2.0f * s}, {x, inner.bottom - 2.0f * s},
                    ctx.GetBrush(ctx.AccentColor()), 1.5f);
    }
}

void NotesPanel::DrawEmptyState(DeviceContext& dc, const RectF& list) {
    const float s = dpr;
    D2DContext& ctx = *context;
    // Icon and texts are placed from the middle of the list: the circle's centre lies 30 DIPs
    // above it, the same height as the middle of the 48 DIP icon box.
    const float cx = (list.left + list.right) * 0.5f;
    const float cy = (list.top + list.bottom) * 0.5f;
    dc.FillEllipse({{cx, cy - 30.0f * s}, 36.0f * s, 36.0f * s}, ctx.GetBrush(ctx.ActiveColor()));
    dc.DrawText(u"\uE70B", formats.largeIcon.get(),
                {cx - 24.0f * s, cy - 54.0f * s, cx + 24.0f * s, cy - 6.0f * s},
                ctx.GetBrush(ctx.MutedTextColor()));
    dc.DrawText(u"No notes yet", formats.body.get(),
                {list.left + 20.0f * s, cy + 12.0f * s, list.right - 20.0f * s, cy + 32.0f * s},
                ctx.GetBrush(ctx.TextColor()));
    dc.DrawText(u"Select text or press Ctrl+Shift+N", formats.small.get(),
                {list.left + 16.0f * s, cy + 38.0f * s, list.right - 16.0f * s, cy + 60.0f * s},
                ctx.GetBrush(ctx.MutedTextColor()));
}

} // namespace Quillmere
