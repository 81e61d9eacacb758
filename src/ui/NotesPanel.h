// NotesPanel: the panel that slides in at the window's right edge and lists the open document's
// notes as cards: adding, in-place editing, recolouring, deleting, jumping to a note's page and
// asking for the export. Owns the note list. UI thread only; rectangles and points are physical
// pixels of the client area, lengths are DIPs × `dpr`, the scroll offset is in DIPs.
//
// The window drives it: AdvanceAnimation at the start of every paint, Draw into the rectangle
// PanelRect gives, pointer and wheel input inside that rectangle, characters and edit keys while
// the panel is shown. It reports what the user did only through the callbacks below and never
// calls the window or another panel.
#pragma once

#include "notes/Note.h"
#include "render/Geometry.h"
#include "render/TextFormat.h"
#include "ui/KeyCodes.h"
#include "ui/NoteEditor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quillmere {

class D2DContext;
class DeviceContext;

// What a point of the panel rectangle is over (see NotesPanel::HitTest).
struct NotesPanelHit {
    enum class Kind : std::uint8_t {
        Outside,  // not in the panel rectangle
        Header,   // header, but on neither button
        Export,   // the export pill (only while there are notes)
        NewNote,  // the "+ New Note" pill
        ListMiss, // list area below the last card
        Delete,   // a card's delete button (only on the hovered card, where it is drawn)
        Swatch,   // one of a card's four colour swatches
        Text,     // a card's text area
        Card,     // anywhere else on a card, the 8 DIPs above it included
    };
    Kind kind = Kind::Outside;
    int index = -1;  // card, for the card kinds
    int swatch = -1; // 0..3 for Swatch
};

// Result of one animation step.
struct NotesAnimationStep {
    bool changed = false; // slide fraction or caret visibility changed: repaint the panel
    bool settled = false; // the slide is within 0.001 of its target: the 16 ms timer may stop
};

class NotesPanel {
  public:
    // Lengths in DIPs.
    static constexpr float kPanelWidth = 340.0f; // at full slide
    static constexpr float kHeaderHeight = 48.0f;
    static constexpr float kCardHeight = 120.0f;
    static constexpr float kCardPitch = 128.0f; // card plus the gap below it
    static constexpr float kWheelStep = 48.0f;  // list movement per wheel notch (delta 120)
    // Slide fraction per second: a full slide takes 0.22 s.
    static constexpr float kSlideRate = 4.5454545f;

    // Installed by the window; each may be empty.
    std::function<void()> onAddNote;                  // "+ New Note": the window's AddNote
    std::function<void(std::uint64_t)> onNoteDeleted; // the deleted note's id
    std::function<void(int)> onNavigate;              // a card was clicked: go to this page
    std::function<void()> onNotesChanged;             // text, colour or list changed: save
    std::function<void()> onExport;                   // the export pill
    std::function<void()> onInvalidate;               // the panel needs repainting

    NotesPanel();
    ~NotesPanel();
    NotesPanel(const NotesPanel&) = delete;
    NotesPanel& operator=(const NotesPanel&) = delete;

    // Binds the graphics context (not owned), copies its `dpr` and makes the six text formats.
    // Run again after a DPI change. A format that cannot be made leaves its texts undrawn.
    void Init(D2DContext* context);

    // --- Showing and sliding ------------------------------------------------------------------
    // Sets whether the panel is meant to be shown; hiding commits any edit and clears the
    // hover. The window then starts its 16 ms timer and lays itself out again.
    void SetShown(bool shown);
    bool IsShown() const { return targetOpen; }
    // 0 hidden .. 1 fully shown.
    float SlideFraction() const { return openFraction; }
    // Pointer input is taken only from half-way in.
    bool AcceptsInput() const { return openFraction >= 0.5f; }
    // Moves the slide toward its target by `dt` seconds (clamped to [0.001, 0.05]) and runs the
    // caret blink clock while a card is edited. Call at the start of every paint; the window
    // repaints when `changed` and stops its timer when `settled`. Does not call onInvalidate.
    NotesAnimationStep AdvanceAnimation(float dt);
    // The window's caret timer: moves the blink clock of the card being edited to the start of
    // its next phase, so the caret shows or hides now and stays so until the next tick (paints
    // in between add at most 50 ms). True, and the panel invalidated, when the caret's
    // visibility changed; false when no card is being edited.
    bool NextCaretPhase();
    // The panel's rectangle in a client area `clientWidth` wide between `top` and `bottom`:
    // its left edge moves in with the slide, so a sliding panel is drawn squeezed.
    RectF PanelRect(float clientWidth, float top, float bottom) const;
    // Whether the window should draw the panel at all (more than half a pixel shows).
    bool IsVisible() const;

    // --- Drawing and input (rect = PanelRect) -------------------------------------------------
    void Draw(DeviceContext* target, const RectF& rect);
    // A click in the panel. True when the panel took it.
    bool OnLButtonDown(PointF point, const RectF& rect);
    // Pointer moved; the hovered card (−1 outside the list). True when it changed.
    bool UpdateHover(PointF point, const RectF& rect);
    // The pointer left the window. True when a card was hovered.
    bool ClearHover();
    // Wheel over the panel: `delta` 120 per notch away from the user moves the list 48 DIPs
    // back toward its start; the offset stays within [0, the list's height beyond the visible
    // list area]. The hover follows the card now under `point`. True when taken (from half-way
    // in).
    bool OnWheel(float delta, PointF point, const RectF& rect);
    // A typed character (UTF-16 unit), offered while the panel is shown. False when no card is
    // being edited.
    bool OnChar(char16_t c);
    // An edit key while the panel is shown: Tab commits, Escape cancels, Home / End / Left /
    // Right move the caret, Delete removes the character after it. False when no card is
    // being edited or for any other key.
    bool OnKeyDown(int key);

    // Ends the edit, keeping the buffer as the note's text unless it is empty (then the note
    // keeps its old text); onNotesChanged, and true, when the text was written.
    bool CommitEdit();
    // Ends the edit; the note keeps its text.
    void CancelEdit();

    // --- Notes ---------------------------------------------------------------------------------
    // The window's new-note action: commits any edit, shows the panel, appends a note on `page`
    // (0-based) holding `selection`, or "Note on page N" when it is empty, with a fresh id and
    // the first palette colour, then raises onNotesChanged. The new note is opened in its
    // editor with the caret at the end and scrolled into view, so typing goes into it at once.
    // Returns its id.
    std::uint64_t AddNote(int page, std::u16string_view selection);
    // Replaces the list (a document's sidecar was loaded): cancels any edit, clears the hover
    // and scrolls back to the top. Notes on pages the document does not have are kept as they
    // are (and so saved back unchanged); see SetPageCount.
    void SetNotes(std::vector<Note> notes);
    // Replaces the list with a merged one (changes made in another window came in): the edit
    // in progress stays on its note, wherever that note now is; hover and scroll stay.
    void ReplaceNotesKeepingEdit(std::vector<Note> notes);
    const std::vector<Note>& GetNotes() const { return notes; }
    // The open document's page count (0, the start, when none is open), set by the window when
    // a document opens. A note whose page is not below it, or is negative (a sidecar may hold
    // any number), is listed as "page unknown" and its card does not navigate.
    void SetPageCount(int count);
    bool IsPageKnown(int page) const { return page >= 0 && page < pageCount; }
    // The page shown on a card: "P.N" (1-based) for a page of the document, else
    // "page unknown".
    std::u16string CardPageLabel(int page) const;

    // --- Geometry and state (also for tests) ---------------------------------------------------
    // What `point` is over in `rect`; pure, no state changes.
    NotesPanelHit HitTest(PointF point, const RectF& rect) const;
    // Card `index`'s rectangle at the current scroll offset.
    RectF CardRect(int index, const RectF& rect) const;
    // The card index a list point falls in (−1 above the list or past the last card).
    int CardIndexAt(PointF point, const RectF& rect) const;
    int HoveredIndex() const { return hoveredIndex; }
    float ScrollOffset() const { return scroll; }
    float Dpr() const { return dpr; }
    const NoteEditor& Editor() const { return editor; }
    // The swatch that shows the selection ring for `color`: the first palette colour whose red
    // and green each differ by less than 0.05, −1 when none does (colours of older files).
    static int MatchingSwatch(const Color& color);
    // The header's title: "Notes", or "Notes (N)" while there are notes.
    static std::u16string HeaderTitle(std::size_t count);

    // The wall clock (milliseconds since 1970) used for new notes and note ages (WallClockMs
    // unless a test replaces it).
    void SetClockForTesting(std::function<std::uint64_t()> clock);

    // The text formats the panel made at its last Init (null where one could not be made), in
    // a fixed order: a DPI change must remake every one of them at the new scale.
    std::vector<const TextFormat*> TextFormats() const {
        return {formats.title.get(),     formats.body.get(),      formats.small.get(),
                formats.smallBold.get(), formats.largeIcon.get(), formats.headerIcon.get()};
    }

  private:
    struct Formats {
        std::unique_ptr<TextFormat> title;
        std::unique_ptr<TextFormat> body;
        std::unique_ptr<TextFormat> small;
        std::unique_ptr<TextFormat> smallBold;
        std::unique_ptr<TextFormat> largeIcon;
        std::unique_ptr<TextFormat> headerIcon;
    };

    void Invalidate();
    float MaxScroll(const RectF& rect) const;
    void StartEdit(int index);
    void DeleteNote(int index, const RectF& rect);
    void SetColor(int index, int swatch);

    void DrawHeader(DeviceContext& dc, const RectF& rect);
    void DrawCard(DeviceContext& dc, int index, const RectF& card, std::uint64_t now);
    void DrawEditor(DeviceContext& dc, const RectF& area);
    void DrawEmptyState(DeviceContext& dc, const RectF& list);

    D2DContext* context = nullptr;
    Formats formats;
    float dpr = 1.0f;
    float openFraction = 0.0f;
    bool targetOpen = false;
    float scroll = 0.0f;
    bool scrollToEnd = false; // a new note: the next draw scrolls the list to its end
    int hoveredIndex = -1;
    NoteEditor editor;
    std::vector<Note> notes;
    int pageCount = 0;
    std::function<std::uint64_t()> clock;
};

} // namespace Quillmere
