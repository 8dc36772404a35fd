/*
 * Plays the part of the window system in memory, so that window code can run and be inspected
 * without a screen. One shared World holds the records, queued calls, scripted answers, key states
 * and clipboard; the backend, the native windows and the free functions all work on it. Install
 * comes first, since it puts the backend in force that later creates the native windows. Posted
 * calls wait until RunPosted, and invalid windows until UpdateNow or PaintInvalid. A paint draws
 * through a HeadlessDC, which changes the window's canvas and lists the operations in its
 * WindowRecord.
 */
#include "platform/headless.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "platform/controls.h"
#include "platform/native.h"

namespace platform::headless {

namespace {

// The top byte is set, which 0x00bbggrr colours leave at zero, so a caller can tell this from a
// painted pixel.
constexpr ColorRef kInvalidColor = 0xFFFFFFFF;
constexpr ColorRef kWindowColor = 0xFFFFFF;

// An empty overlap comes back as the all-zero rectangle, and edges that only touch count as empty:
// (0, 0, 10, 10) with (10, 0, 20, 10) gives left 10 and right 10, hence {}.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Pixels and the character shown at each.
struct Canvas {
    // Both planes hold width * height entries, row by row, and are addressed with the same Index.
    int width = 0;
    int height = 0;
    std::vector<ColorRef> pixels;
    std::vector<char> chars;

    // Negative sizes become 0. A reused canvas keeps its old contents through resize, so the whole
    // area is painted over; width and height have to be set before that, because Bounds reads
    // them.
    void Reset(int w, int h, ColorRef color) {
        width = std::max(0, w);
        height = std::max(0, h);
        pixels.resize(static_cast<std::size_t>(width) * height);
        chars.resize(static_cast<std::size_t>(width) * height);
        Paint(Bounds(), color, '\0');
    }
    Rect Bounds() const { return {0, 0, width, height}; }
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // int. With width 100, pixel (5, 2) is entry 205.
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
    // Clips to the canvas before touching memory, so callers may pass rectangles that reach
    // outside it. Both planes change together, which keeps a character from outliving the pixels
    // it was drawn with.
    void Paint(const Rect& r, ColorRef color, char c) {
        const Rect clipped = Intersect(r, Bounds());
        if (IsEmpty(clipped)) return;
        Fill(pixels, clipped, color);
        Fill(chars, clipped, c);
    }

private:
    // The rectangle's first row is filled and copied to the others: a paint covers the whole
    // client several times, and block copies cost far less than as many single stores.
    template <class T>
    void Fill(std::vector<T>& plane, const Rect& r, T value) {
        // Nothing is checked here: r must be non-empty and inside the canvas, as Paint ensures.
        // The memcpy also needs T to be trivially copyable, which ColorRef and char are.
        const auto n = static_cast<std::size_t>(r.right - r.left);
        T* first = plane.data() + Index(r.left, r.top);
        std::fill_n(first, n, value);
        for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(plane.data() + Index(r.left, y), first, n * sizeof(T));
    }
};

// The canvases of memory contexts that have gone, for the next one: every buffered paint makes
// a memory context, and a fresh block for each would cost more than the drawing.
std::vector<Canvas>& SpareCanvases() {
    static std::vector<Canvas> spare;
    return spare;
}

// The headless device context: fixed 7 x 14 metrics, drawing onto a canvas (or nowhere, for
// measuring), every call recorded into the paint's list.
class HeadlessDC : public DrawContext {
public:
    // Either pointer may be null: without a canvas no pixels change, without ops nothing is
    // recorded. Both are borrowed and must outlive the context.
    HeadlessDC(Canvas* canvas, const Rect& clip, std::vector<DrawOp>* ops) : canvas_(canvas), ops_(ops) {
        state_.clip = clip;
    }
    ~HeadlessDC() override {
        // Only a context made by CreateCompatible draws on its own canvas. For the others canvas_
        // points to a window's canvas or is null, and own_ holds nothing worth keeping.
        if (canvas_ == &own_) SpareCanvases().push_back(std::move(own_));
    }
    // canvas_ may point at this object's own own_, so a copy would draw on the canvas of the
    // context it was copied from.
    HeadlessDC(const HeadlessDC&) = delete;
    HeadlessDC& operator=(const HeadlessDC&) = delete;

    void FillSolidRect(const Rect& rect, ColorRef color) override {
        // The background colour is set before the clip test, so a fill that lies wholly outside
        // the clip still changes it for later text.
        state_.bk = color;
        const Rect r = Intersect(rect, state_.clip);
        if (IsEmpty(r)) return;
        if (canvas_) canvas_->Paint(r, color, '\0');
        if (ops_) ops_->push_back(DrawOp{DrawOp::Kind::Fill, r, {}, state_.text, color});
    }
    // Returns the depth of the stack after the push, so the first save gives 1. RestoreDC takes
    // that number back.
    int SaveDC() override {
        saved_.push_back(state_);
        return static_cast<int>(saved_.size());
    }
    void RestoreDC(int saved) override {
        // A positive number names a saved level, a negative one counts back from the newest. With
        // three saved states, -1 gives index 2 and 1 gives index 0. Zero and levels that do not
        // exist are ignored.
        int index = saved < 0 ? static_cast<int>(saved_.size()) + saved : saved - 1;
        if (index < 0 || index >= static_cast<int>(saved_.size())) return;
        state_ = saved_[static_cast<std::size_t>(index)];
        // Drops the restored state and all saved after it, so numbers handed out for those levels
        // are no longer valid.
        saved_.resize(static_cast<std::size_t>(index));
    }
    // The swap leaves the previous font in the parameter, which is then returned; the two colour
    // setters below work the same way.
    Font* SelectFont(Font* font) override {
        std::swap(font, state_.font);
        return font;
    }
    void SetBoundsAccumulation(bool) override {}
    ColorRef SetTextColor(ColorRef color) override {
        std::swap(color, state_.text);
        return color;
    }
    ColorRef SetBkColor(ColorRef color) override {
        std::swap(color, state_.bk);
        return color;
    }
    ColorRef GetTextColor() const override { return state_.text; }
    ColorRef GetBkColor() const override { return state_.bk; }
    void DrawText(std::string_view text, const Rect& rect, unsigned) override {
        // rect limits where cells show but does not move them: the text starts at its top-left
        // corner, and the flags have no effect.
        Cells(rect.left, rect.top, text, Intersect(rect, state_.clip));
    }
    void TextOut(int x, int y, std::string_view text) override { Cells(x, y, text, state_.clip); }
    Size GetTextExtent(std::string_view text) override {
        return {kCharWidth * static_cast<int>(text.size()), kRowHeight};
    }
    int GetCharWidth(char) override { return kCharWidth; }
    Rect GetClipBox() const override { return state_.clip; }
    void IntersectClipRect(const Rect& rect) override { state_.clip = Intersect(state_.clip, rect); }
    std::unique_ptr<DrawContext> CreateCompatible(Size size) override {
        // The new context shares ops_, so what is drawn into a buffer appears in the paint's list
        // at the time it is drawn. The canvas is passed as null because own_ has no address until
        // the object exists; it is set below.
        auto memory = std::make_unique<HeadlessDC>(nullptr, Rect{0, 0, std::max(1, size.cx), std::max(1, size.cy)}, ops_);
        if (std::vector<Canvas>& spare = SpareCanvases(); !spare.empty()) {
            memory->own_ = std::move(spare.back());
            spare.pop_back();
        }
        // A spare canvas still has the size and pixels of its last use, so it is reset here in any
        // case.
        memory->own_.Reset(std::max(1, size.cx), std::max(1, size.cy), 0x000000);
        memory->canvas_ = &memory->own_;
        return memory;
    }
    void BitBlt(const Rect& rect, DrawContext& source) override {
        // Only another HeadlessDC has pixels to read. A CXTPBufferDC passed as the source fails
        // the cast and nothing is copied; its destructor passes the inner memory context instead.
        auto* from = dynamic_cast<HeadlessDC*>(&source);
        if (!canvas_ || !from || !from->canvas_) return;
        // The rectangle is cut to the clip and to both canvases, since the row copies below do no
        // bounds checks. The copy adds nothing to the recorded operations.
        const Rect r = Intersect(Intersect(Intersect(rect, state_.clip), canvas_->Bounds()), from->canvas_->Bounds());
        if (IsEmpty(r)) return;
        const auto n = static_cast<std::ptrdiff_t>(r.right - r.left);
        for (int y = r.top; y < r.bottom; ++y) {
            const auto src = static_cast<std::ptrdiff_t>(from->canvas_->Index(r.left, y));
            const auto dst = static_cast<std::ptrdiff_t>(canvas_->Index(r.left, y));
            std::copy_n(from->canvas_->pixels.begin() + src, n, canvas_->pixels.begin() + dst);
            std::copy_n(from->canvas_->chars.begin() + src, n, canvas_->chars.begin() + dst);
        }
    }

private:
    // One cell per byte, opaque background; bound is where the cells may show.
    void Cells(int x, int y, std::string_view text, const Rect& bound) {
        Rect covered{};
        std::string shown;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int left = x + kCharWidth * static_cast<int>(i);
            const Rect cell = Intersect(Rect{left, y, left + kCharWidth, y + kRowHeight}, bound);
            if (IsEmpty(cell)) continue;
            if (canvas_) canvas_->Paint(cell, state_.bk, text[i]);
            covered = shown.empty() ? cell
                                    : Rect{std::min(covered.left, cell.left), std::min(covered.top, cell.top),
                                           std::max(covered.right, cell.right), std::max(covered.bottom, cell.bottom)};
            shown.push_back(text[i]);
        }
        if (ops_ && !shown.empty()) ops_->push_back(DrawOp{DrawOp::Kind::Text, covered, shown, state_.text, state_.bk});
    }

    // What SaveDC keeps and RestoreDC brings back. The clip is part of it, so a restore is also
    // the way to widen a clip again after IntersectClipRect.
    struct State {
        Font* font = nullptr;
        ColorRef text = 0x000000;
        ColorRef bk = kWindowColor;
        Rect clip;
    };
    Canvas* canvas_;
    Canvas own_;
    std::vector<DrawOp>* ops_;
    State state_;
    std::vector<State> saved_;
};

class HeadlessNative;

// A call waiting for RunPosted. The target lets Forget remove the calls of a window that goes
// away.
struct Queued {
    HeadlessNative* target;
    bool recorded;  // a PostMessage listed in the window's record
    std::function<void()> fn;
};

// Everything the headless platform remembers between calls.
struct World {
    // Keyed by window address. A map keeps references to its entries valid while others are added,
    // and Paint relies on that by holding one while window code runs.
    std::map<const Window*, WindowRecord> records;
    // The native windows now alive, registered by their constructor and removed by Forget.
    std::set<HeadlessNative*> natives;
    std::deque<Queued> queue;
    Log log;
    std::deque<int> messageBoxAnswers;
    std::deque<FileDialogResult> fileDialogAnswers;
    std::deque<unsigned> popupAnswers;
    std::deque<std::function<int(Dialog&)>> dialogAnswers;
    std::deque<bool> dragAnswers;
    // Values have the layout of GetKeyState: the high bit means down, the low bit toggled.
    std::map<unsigned, short> keys;
    std::map<unsigned, std::vector<unsigned char>> clipboard;
    bool clipboardBusy = false;
    bool allocFails = false;
    bool oleFails = false;
    bool quit = false;
    int quitCode = 0;
};

// Built on first use and shared by all functions here, so state carries over from one test to the
// next unless Install clears it.
World& TheWorld() {
    static World world;
    return world;
}

class HeadlessNative : public NativeWindow {
public:
    HeadlessNative(Window& owner, const Rect& rect) : owner_(owner), rect_(rect) {
        client_ = {std::max(0, rect.Width()), std::max(0, rect.Height())};
        canvas_.Reset(client_.cx, client_.cy, kWindowColor);
        TheWorld().natives.insert(this);
    }
    ~HeadlessNative() override { Forget(); }

    Size ClientSize() const override { return client_; }
    Rect WindowRect() const override { return rect_; }
    void Move(const Rect& rect) override {
        rect_ = rect;
        Resize(rect.Width(), rect.Height(), false);
    }
    Point ClientToScreen(Point p) const override {
        // A child's rectangle is relative to its parent, so the parent converts the corner first;
        // a top-level window sits at kScreenOrigin whatever its rectangle says. For a child at
        // (10, 20) in a parent whose origin is (100, 50), client point (3, 4) becomes (113, 74).
        const Window* parent = owner_.GetParent();
        const Point origin = parent ? parent->ClientToScreen(Point{rect_.left, rect_.top}) : kScreenOrigin;
        return {origin.x + p.x, origin.y + p.y};
    }
    void StyleChanged() override {}
    void EnabledChanged() override {}
    void TextChanged() override {}
    void FontChanged() override {}
    void Invalidate() override { invalid_ = true; }
    void UpdateNow() override {
        if (CanPaint()) Paint();
    }
    void RedrawChanged() override { Record(owner_).redrawSwitches.push_back(owner_.IsRedrawOn()); }
    void ScrollBarChanged(int bar) override { Record(owner_).barsDrawn.push_back(bar); }
    void FrameChanged() override { Record(owner_).frameChanges++; }
    void CaretChanged() override {}
    void TakeFocus() override {}
    void CaptureChanged(bool) override {}
    // The answer is taken off the queue before done runs, so a further detection started inside
    // the callback gets the next answer.
    void StartDragDetect(Point, std::function<void(bool)> done) override {
        World& w = TheWorld();
        bool drag = false;
        if (!w.dragAnswers.empty()) {
            drag = w.dragAnswers.front();
            w.dragAnswers.pop_front();
        }
        done(drag);
    }
    void Post(std::function<void()> fn) override { TheWorld().queue.push_back(Queued{this, false, std::move(fn)}); }
    // Adds to the record and to the queue together, in the same order. RunPosted depends on this
    // when it removes the oldest record entry for each recorded call.
    void PostMessageQueued(unsigned message, std::uintptr_t wParam, std::function<void()> fn) override {
        Record(owner_).posted.emplace_back(message, wParam);
        TheWorld().queue.push_back(Queued{this, true, std::move(fn)});
    }
    std::unique_ptr<DrawContext> MeasureContext() override {
        // With neither canvas nor list, the context can measure text but leaves no trace in the
        // window's pixels or record.
        return std::make_unique<HeadlessDC>(nullptr, Rect{0, 0, client_.cx, client_.cy}, nullptr);
    }
    void Show(int command) override {
        // Showing only marks the window invalid; the drawing waits for UpdateNow or PaintInvalid.
        if (command != SW_HIDE) invalid_ = true;
    }
    void Destroy() override { Forget(); }
    // Counts lead bytes and skips UTF-8 continuation bytes (0x80 to 0xBF). The bytes 41 E4 B8 AD
    // hold one ASCII and one three-byte character: 1 + 2 = 3 cells, 21 pixels.
    int StatusTextWidth(const std::string& utf8) const override {
        // Code page 936 holds every non-ASCII character in two bytes: two cells.
        int cells = 0;
        for (unsigned char c : utf8) {
            if (c < 0x80) {
                cells += 1;
            } else if (c >= 0xC0) {
                cells += 2;
            }
        }
        return cells * kCharWidth;
    }

    // Move passes always = false, so a change of position alone neither clears the canvas nor
    // notifies the owner; SetClientSize passes true and does both even for an equal size.
    void Resize(int cx, int cy, bool always) {
        cx = std::max(0, cx);
        cy = std::max(0, cy);
        const bool changed = cx != client_.cx || cy != client_.cy;
        if (!changed && !always) return;
        client_ = {cx, cy};
        rect_.right = rect_.left + cx;
        rect_.bottom = rect_.top + cy;
        canvas_.Reset(cx, cy, kWindowColor);
        // Comes last, so that the owner's size handler already finds the new client size and a
        // canvas to match.
        owner_.NativeResized(cx, cy);
    }
    bool CanPaint() const { return invalid_ && owner_.IsRedrawOn() && owner_.IsWindowVisible(); }
    void Paint() {
        // Cleared before the window code runs, so an Invalidate made during the paint stays in
        // force and leads to another one.
        invalid_ = false;
        WindowRecord& rec = Record(owner_);
        rec.paints++;
        rec.lastPaint.clear();
        const Rect client{0, 0, client_.cx, client_.cy};
        // The canvas is not cleared first: pixels this paint leaves alone keep their earlier
        // colour, while lastPaint holds this paint only.
        HeadlessDC dc(&canvas_, client, &rec.lastPaint);
        owner_.NativePaint(dc, client);
    }
    const Canvas& canvas() const { return canvas_; }
    const Window& owner() const { return owner_; }

private:
    // Runs from Destroy and again from the destructor; the second run finds nothing to remove.
    // Dropping the queued calls matters because RunPosted follows their target pointer.
    void Forget() {
        World& w = TheWorld();
        w.natives.erase(this);
        w.queue.erase(std::remove_if(w.queue.begin(), w.queue.end(), [this](const Queued& q) { return q.target == this; }),
                      w.queue.end());
    }

    Window& owner_;
    Rect rect_;
    Size client_;
    bool invalid_ = true;
    Canvas canvas_;
};

// Answers modal requests without blocking: each request is logged first, then met with the next
// scripted answer or a default.
class HeadlessModal : public ModalSeam {
public:
    int MessageBox(const MessageBoxRequest& request) override {
        World& w = TheWorld();
        w.log.messageBoxes.push_back(request);
        return Next(w.messageBoxAnswers, IDOK);
    }
    FileDialogResult RunFileDialog(const FileDialogRequest& request) override {
        World& w = TheWorld();
        w.log.fileDialogs.push_back(request);
        FileDialogResult cancelled;
        // An unscripted dialog hands back the path it was opened with.
        cancelled.path = request.initialPath;
        return Next(w.fileDialogAnswers, cancelled);
    }
    unsigned TrackPopupMenu(const MenuData& popup, Point screen, unsigned flags, Window&) override {
        World& w = TheWorld();
        w.log.popups.push_back(Log::Popup{popup, screen, flags});
        return Next(w.popupAnswers, 0u);
    }
    int RunModalDialog(Dialog& dialog) override {
        World& w = TheWorld();
        w.log.dialogs.push_back(dialog.TemplateId());
        // The script is taken before the dialog is created, so a dialog that fails to create uses
        // up its answer too and returns -1.
        std::function<int(Dialog&)> run = Next(w.dialogAnswers, std::function<int(Dialog&)>{});
        if (!dialog.CreateIndirect()) return -1;
        const int code = run ? run(dialog) : IDOK;
        // A script may end the dialog itself, for instance by pressing one of its buttons. That
        // result then stands, and the script's return value is ignored.
        if (!dialog.IsEnded()) dialog.EndDialog(code);
        return dialog.Result();
    }
    void Beep(unsigned type) override { TheWorld().log.beeps.push_back(type); }

private:
    template <class T>
    static T Next(std::deque<T>& answers, T fallback) {
        if (answers.empty()) return fallback;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

class HeadlessBackend : public Backend {
public:
    std::unique_ptr<NativeWindow> CreateNative(Window& owner, const CreateStruct& cs) override {
        // Records are keyed by address, and a new window can get the address of one that is gone,
        // so it must start with a blank record.
        TheWorld().records[&owner] = WindowRecord{};
        return std::make_unique<HeadlessNative>(owner, cs.rect);
    }
    ModalSeam& DefaultModal() override { return modal_; }
    short KeyState(unsigned vk) override {
        auto& keys = TheWorld().keys;
        auto it = keys.find(vk);
        return it == keys.end() ? 0 : it->second;
    }
    bool OleInitialize() override { return !TheWorld().oleFails; }
    int RunLoop() override {
        // Alternates posted calls and painting, because each can cause more of the other. Quit
        // only sets a flag, so the current round is completed before the loop ends.
        World& w = TheWorld();
        w.quit = false;
        while (!w.quit) {
            const int ran = RunPosted();
            const int painted = PaintInvalid();
            if (ran == 0 && painted == 0) break;  // nothing more can happen without input
        }
        return w.quitCode;
    }
    void Quit(int code) override {
        TheWorld().quit = true;
        TheWorld().quitCode = code;
    }
    bool ClipboardBusy() override { return TheWorld().clipboardBusy; }
    bool ClipboardHas(unsigned format) override { return TheWorld().clipboard.count(format) != 0; }
    std::vector<unsigned char> ClipboardGet(unsigned format) override {
        auto& store = TheWorld().clipboard;
        auto it = store.find(format);
        return it == store.end() ? std::vector<unsigned char>{} : it->second;
    }
    void ClipboardPut(std::map<unsigned, std::vector<unsigned char>> formats) override {
        // Replaces the whole clipboard: formats missing from the new set are gone, not kept from
        // before.
        TheWorld().clipboard = std::move(formats);
    }
    bool GlobalAllocFails(std::size_t) override { return TheWorld().allocFails; }

private:
    HeadlessModal modal_;
};

// Null when the window has no native part or one from another backend; callers have to check.
HeadlessNative* NativeOf(const Window& window) { return dynamic_cast<HeadlessNative*>(window.Native()); }

// Holds Shift/Control/Alt as the flags say for the length of one delivery.
class HeldKeys {
public:
    // A false flag does not release a key: one held down through SetKeyState stays down during the
    // delivery.
    HeldKeys(bool shift, bool control, bool alt) {
        Hold(VK_SHIFT, shift);
        Hold(VK_CONTROL, control);
        Hold(VK_MENU, alt);
    }
    ~HeldKeys() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) TheWorld().keys[it->first] = it->second;
    }

private:
    void Hold(unsigned vk, bool down) {
        if (!down) return;
        auto& keys = TheWorld().keys;
        // Saves the whole previous value, so the destructor brings back the toggle bit as well as
        // the down bit.
        saved_.emplace_back(vk, keys[vk]);
        keys[vk] = static_cast<short>(keys[vk] | static_cast<short>(0x8000));
    }
    std::vector<std::pair<unsigned, short>> saved_;
};

void Mouse(Window& window, unsigned message, Point p, unsigned flags) {
    // Has to be a named local: it keeps the keys down until DeliverMouse returns, so handlers that
    // ask for the key state agree with the flags.
    HeldKeys held((flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0, false);
    DeliverMouse(window, message, flags, p);
}

}  // namespace

void Install() {
    // A headless backend already in force is kept, so calling this before each test does not
    // replace it.
    if (!HasBackend() || !dynamic_cast<HeadlessBackend*>(&GetBackend())) {
        SetBackend(std::make_unique<HeadlessBackend>());
    }
    World& w = TheWorld();
    // Records are blanked in place, not erased, so references obtained from Record stay usable.
    // Native windows stay registered and keep their canvases.
    for (auto& [window, record] : w.records) record = WindowRecord{};
    w.queue.clear();
    w.log = Log{};
    w.messageBoxAnswers.clear();
    w.fileDialogAnswers.clear();
    w.popupAnswers.clear();
    w.dialogAnswers.clear();
    w.dragAnswers.clear();
    w.keys.clear();
    w.clipboard.clear();
    w.clipboardBusy = false;
    w.allocFails = false;
    w.oleFails = false;
    w.quit = false;
    w.quitCode = 0;
    ResetPlatformState();
}

void SetClientSize(Window& window, int cx, int cy) {
    if (HeadlessNative* native = NativeOf(window)) native->Resize(cx, cy, true);
}

// Creates a blank record for a window that has none, so the reference is valid even for a window
// without a native part.
WindowRecord& Record(const Window& window) { return TheWorld().records[&window]; }

ColorRef PixelAt(const Window& window, int x, int y) {
    HeadlessNative* native = NativeOf(window);
    if (!native) return kInvalidColor;
    const Canvas& c = native->canvas();
    if (!c.Bounds().Contains(Point{x, y})) return kInvalidColor;
    return c.pixels[c.Index(x, y)];
}

char CharAt(const Window& window, int x, int y) {
    HeadlessNative* native = NativeOf(window);
    if (!native) return '\0';
    const Canvas& c = native->canvas();
    if (!c.Bounds().Contains(Point{x, y})) return '\0';
    return c.chars[c.Index(x, y)];
}

Log& Records() { return TheWorld().log; }

void AnswerMessageBox(int button) { TheWorld().messageBoxAnswers.push_back(button); }
void AnswerFileDialog(const FileDialogResult& result) { TheWorld().fileDialogAnswers.push_back(result); }
void AnswerPopupMenu(unsigned command) { TheWorld().popupAnswers.push_back(command); }
void AnswerDialog(std::function<int(Dialog&)> run) { TheWorld().dialogAnswers.push_back(std::move(run)); }
void AnswerDragDetect(bool drag) { TheWorld().dragAnswers.push_back(drag); }

void SetKeyState(unsigned vk, bool down) {
    short& state = TheWorld().keys[vk];
    // Changes the down bit only. A key toggled on goes from 0x0001 to 0x8001 when pressed and back
    // to 0x0001 when released.
    state = static_cast<short>(down ? (state | static_cast<short>(0x8000)) : (state & 0x7FFF));
}

void SetKeyToggled(unsigned vk, bool on) {
    short& state = TheWorld().keys[vk];
    state = static_cast<short>(on ? (state | 1) : (state & ~1));
}

void SetClipboardBusy(bool busy) { TheWorld().clipboardBusy = busy; }
void SetClipboardAllocFails(bool fails) { TheWorld().allocFails = fails; }
void SetOleInitFails(bool fails) { TheWorld().oleFails = fails; }

int RunPosted() {
    World& w = TheWorld();
    int ran = 0;
    // A handler that keeps posting to itself would never let this return; such a loop is cut.
    constexpr int kLimit = 100000;
    while (!w.queue.empty() && ran < kLimit) {
        // The call is moved out of the queue before it runs, because its handler may post more or
        // destroy windows, and both change the queue.
        Queued next = std::move(w.queue.front());
        w.queue.pop_front();
        if (next.recorded) {
            auto& posted = Record(next.target->owner()).posted;
            // Removed before the handler runs, so the handler does not see its own message as
            // still queued. The list can be empty if a test cleared it through Record.
            if (!posted.empty()) posted.erase(posted.begin());
        }
        next.fn();
        ++ran;
    }
    return ran;
}

int PaintInvalid() {
    int painted = 0;
    // Works on a copy, since painting can create or destroy windows. The count test skips those
    // destroyed meanwhile without touching them; new ones wait for the next call. The set is
    // ordered by address, so no paint order should be relied on.
    std::vector<HeadlessNative*> natives(TheWorld().natives.begin(), TheWorld().natives.end());
    for (HeadlessNative* native : natives) {
        if (TheWorld().natives.count(native) && native->CanPaint()) {
            native->Paint();
            ++painted;
        }
    }
    return painted;
}

void KeyDown(Window& focus, unsigned vk, bool shift, bool control, bool alt) {
    HeldKeys held(shift, control, alt);
    DeliverKeyDown(focus, vk, 1, 0);
}

void Char(Window& focus, unsigned code, bool control) {
    HeldKeys held(false, control, false);
    DeliverChar(focus, code, 1, 0);
}

void MouseDown(Window& window, Point p, unsigned flags) { Mouse(window, WM_LBUTTONDOWN, p, flags); }
void MouseMove(Window& window, Point p, unsigned flags) { Mouse(window, WM_MOUSEMOVE, p, flags); }
void MouseUp(Window& window, Point p, unsigned flags) { Mouse(window, WM_LBUTTONUP, p, flags); }

void DoubleClick(Window& window, Point p, unsigned flags) {
    Mouse(window, WM_LBUTTONDOWN, p, flags);
    // The button is up by then, so its flag is dropped while Shift and Control stay: MK_LBUTTON |
    // MK_SHIFT, 5, becomes 4.
    Mouse(window, WM_LBUTTONUP, p, flags & ~MK_LBUTTON);
    Mouse(window, WM_LBUTTONDBLCLK, p, flags);
    Mouse(window, WM_LBUTTONUP, p, flags & ~MK_LBUTTON);
}

void Wheel(Window& window, short delta) {
    // Wheel messages carry screen coordinates, unlike the button messages, so the window's client
    // origin is converted first.
    DeliverMouse(window, WM_MOUSEWHEEL, 0, window.ClientToScreen(Point{0, 0}), delta);
}

void ContextMenu(Window& window, Point screen) { DeliverContextMenu(window, screen); }

void ScrollBarAction(Window& window, int bar, unsigned code, int trackPos) {
    // Only the two thumb codes carry a position; for line, page and end codes trackPos is ignored
    // and 0 is sent.
    const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    DeliverScroll(window, bar, code, thumb ? static_cast<unsigned>(trackPos) : 0u);
}

}  // namespace platform::headless
