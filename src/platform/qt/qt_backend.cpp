// The Qt backend: the application object, key state, the system clipboard, the run loop and
// screenshots; an application event filter that keeps key state and runs accelerators for
// windows whose widgets handle their own keys.
#include "platform/qt/qt_backend.h"

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_lock_state.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_native.h"
#include "platform/text.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QThreadPool>

// fontconfig (under Qt's font database) keeps caches for the life of the process that
// LeakSanitizer counts as leaks; they are the system's, not ours. Read only by sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace platform::qt {

namespace {

// Keys held as the events so far tell them, and the lock toggles.
struct KeyTracker {
    std::set<unsigned> down;
    Qt::KeyboardModifiers modifiers;
    LockIndicators locks;
    // The window system's record of the locks, when there is one: then key events do not toggle.
    std::unique_ptr<LockIndicatorSource> source;
};

KeyTracker& Keys() {
    static KeyTracker k;
    return k;
}

void SetLocks(const LockIndicators& locks) {
    KeyTracker& k = Keys();
    if (locks == k.locks) return;
    k.locks = locks;
    RunCommand([] { RefreshLockPanes(); });
}

void NoteModifiers(Qt::KeyboardModifiers modifiers) {
    // Events carry the modifiers as they are now; a release we never saw ends there.
    KeyTracker& k = Keys();
    k.modifiers = modifiers;
    if (!(modifiers & Qt::ShiftModifier)) k.down.erase(VK_SHIFT);
    if (!(modifiers & Qt::ControlModifier)) k.down.erase(VK_CONTROL);
    if (!(modifiers & Qt::AltModifier)) k.down.erase(VK_MENU);
}

// Returns the key's virtual key (0 for none).
unsigned NoteKeyEvent(int qtKey, bool press, Qt::KeyboardModifiers modifiers) {
    KeyTracker& k = Keys();
    NoteModifiers(modifiers);
    const unsigned vk = VirtualKeyForQtKey(qtKey, modifiers & Qt::KeypadModifier);
    if (vk) {
        if (press) k.down.insert(vk);
        else k.down.erase(vk);
    }
    // Without the window system's record only the presses tell: each one toggles. (A key
    // event's own modifier bits are no guide: on X11 the release that ends a lock still has it.)
    if (press && !k.source) {
        LockIndicators locks = k.locks;
        if (vk == VK_CAPITAL) locks.caps = !locks.caps;
        if (vk == VK_NUMLOCK) locks.num = !locks.num;
        if (vk == VK_SCROLL) locks.scroll = !locks.scroll;
        SetLocks(locks);
    }
    return vk;
}

// What this program put on the clipboard: each block as it came, made into Qt's bytes only
// when something asks for them (a paste, another program), so a large copy is neither copied
// again nor held twice while it is put there.
class HeldMimeData : public QMimeData {
public:
    void Hold(const QString& mime, std::vector<unsigned char> bytes) { held_.emplace_back(mime, std::move(bytes)); }
    // The block held under mime, nullptr for none.
    const std::vector<unsigned char>* Held(const QString& mime) const {
        for (const auto& [type, bytes] : held_)
            if (type == mime) return &bytes;
        return nullptr;
    }
    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        for (const auto& entry : held_) list.append(entry.first);
        return list;
    }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override {
        const std::vector<unsigned char>* bytes = Held(mime);
        if (!bytes) return QMimeData::retrieveData(mime, type);
        const auto* raw = reinterpret_cast<const char*>(bytes->data());
        if (mime != kTextMime) return QByteArray(raw, static_cast<qsizetype>(bytes->size()));
        // The text ends at its first zero byte, as a C string does. ASCII (all that the editor
        // copies) is already UTF-8; Qt turns "text/plain" bytes into text as UTF-8.
        const std::string_view ansi(
            raw, static_cast<std::size_t>(std::find(bytes->begin(), bytes->end(), 0) - bytes->begin()));
        return IsAscii(ansi) ? QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()))
                             : QByteArray::fromStdString(Cp936ToUtf8(ansi));
    }

private:
    static inline const QString kTextMime = QStringLiteral("text/plain");
    std::vector<std::pair<QString, std::vector<unsigned char>>> held_;
};

// The mime type a registered clipboard format travels under (Qt's name for a Windows format).
QString MimeFor(unsigned format) {
    const std::string name = GetClipboardFormatName(format);
    if (name.empty()) return {};
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QString::fromStdString(name));
}

bool IsTextEditingKey(const QKeyEvent& k) {
    for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (k.matches(key)) return true;
    return false;
}

// Sees every key and mouse event before its widget: key state for GetKeyState, and accelerators
// for windows whose Qt widget handles keys itself (the plain host sends its keys through DeliverKeyDown).
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease) {
            if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick ||
                t == QEvent::MouseMove || t == QEvent::Wheel)
                NoteModifiers(static_cast<QInputEvent*>(e)->modifiers());
            return false;
        }
        // A key from the window system reaches the top-level window first, which hands the same
        // event on to its focus widget: it counts there. Qt hands an ignored key on to the
        // parents; that counts once too.
        auto* w = qobject_cast<QWidget*>(receiver);
        if (!w) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (e == last_ && k->key() == lastKey_ && last_receiver_ && w != last_receiver_ && w->isAncestorOf(last_receiver_))
            return false;
        last_ = e;
        lastKey_ = k->key();
        last_receiver_ = w;
        const unsigned vk = NoteKeyEvent(k->key(), t == QEvent::KeyPress, k->modifiers());
        // Modal dialogs and open menus have their own keys, as the platform's modal loops do.
        if (t != QEvent::KeyPress || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // A text field (the tree's filter box) keeps its own editing keys: Ctrl+C there copies
        // the text selected in it, Ctrl+V pastes into it.
        if (qobject_cast<QLineEdit*>(w) && IsTextEditingKey(*k)) return false;
        QtNative* n = NativeOfWidget(w);
        if (!n || !n->Owner() || n->Owner()->Kind() == WindowKind::Generic || qobject_cast<QMenuBar*>(w)) return false;
        if (!vk) return false;
        return DeliverKeyDown(*n->Owner(), vk, 1, k->isAutoRepeat() ? 0x4000 : 0);
    }

private:
    const QEvent* last_ = nullptr;
    int lastKey_ = 0;
    QPointer<QWidget> last_receiver_;
};

// The backend in force in the product: Qt natives, the system clipboard, Qt's event loop.
class QtBackend : public Backend {
public:
    std::unique_ptr<NativeWindow> CreateNative(Window& owner, const CreateStruct& cs) override {
        switch (owner.Kind()) {
        case WindowKind::Frame: return CreateFrameNative(owner, cs);
        case WindowKind::StatusBar: return CreateStatusBarNative(owner, cs);
        case WindowKind::Splitter: return CreateSplitterNative(owner, cs);
        case WindowKind::Tree: return CreateTreeNative(owner, cs);
        case WindowKind::Dialog: return CreateDialogNative(owner, cs);
        case WindowKind::Edit:
        case WindowKind::Button:
        case WindowKind::Static: return CreateControlNative(owner, cs);
        case WindowKind::Generic: break;
        }
        return CreateGenericNative(owner, cs);
    }
    ModalSeam& DefaultModal() override { return QtModal(); }
    short KeyState(unsigned vk) override {
        const KeyTracker& k = Keys();
        bool down = k.down.count(vk) > 0;
        if (vk == VK_SHIFT) down = down || (k.modifiers & Qt::ShiftModifier);
        if (vk == VK_CONTROL) down = down || (k.modifiers & Qt::ControlModifier);
        if (vk == VK_MENU) down = down || (k.modifiers & Qt::AltModifier);
        const bool toggled = (vk == VK_CAPITAL && k.locks.caps) || (vk == VK_NUMLOCK && k.locks.num) ||
                             (vk == VK_SCROLL && k.locks.scroll);
        return static_cast<short>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
    }
    bool OleInitialize() override { return true; }
    int RunLoop() override { return QApplication::exec(); }
    void Quit(int code) override { QCoreApplication::exit(code); }

    bool ClipboardBusy() override { return false; }
    bool ClipboardHas(unsigned format) override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        if (!m) return false;
        if (format == CF_TEXT) return m->hasText();
        const QString mime = MimeFor(format);
        return !mime.isEmpty() && m->hasFormat(mime);
    }
    std::vector<unsigned char> ClipboardGet(unsigned format) override {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        if (!m) return {};
        if (format == CF_TEXT) {
            if (!m->hasText()) return {};
            const std::string ansi = Utf8ToCp936(m->text().toStdString());
            return {ansi.begin(), ansi.end()};
        }
        const QString mime = MimeFor(format);
        if (mime.isEmpty() || !m->hasFormat(mime)) return {};
        if (const auto* own = dynamic_cast<const HeldMimeData*>(m))
            if (const std::vector<unsigned char>* bytes = own->Held(mime)) return *bytes;
        const QByteArray bytes = m->data(mime);
        return {bytes.begin(), bytes.end()};
    }
    void ClipboardPut(std::map<unsigned, std::vector<unsigned char>> formats) override {
        QClipboard* cb = QGuiApplication::clipboard();
        if (formats.empty()) {
            cb->clear();
            return;
        }
        auto* data = new HeldMimeData;
        for (auto& [format, bytes] : formats) {
            const QString mime = format == CF_TEXT ? QStringLiteral("text/plain") : MimeFor(format);
            if (!mime.isEmpty()) data->Hold(mime, std::move(bytes));
        }
        cb->setMimeData(data);
    }
};

QApplication* g_app = nullptr;
InputFilter* g_filter = nullptr;

}  // namespace

void Install(int& argc, char** argv) {
    if (!g_app) {
        if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) g_app = existing;
        else g_app = new QApplication(argc, argv);
        QGuiApplication::setDesktopFileName(QStringLiteral(MARROWSCOPE_APP_ID));
        QApplication::setFont(DefaultUiFont());
        g_filter = new InputFilter;
        g_app->installEventFilter(g_filter);
        UseLockIndicatorSource(X11LockIndicators());
        InstallAccessibleFactory();
        // Qt converts and scales large images on its pool's threads and waits for them; a thread
        // that cannot start (its 8 MiB stack finds no address space) is waited for forever.
        // Their work needs little stack.
        QThreadPool::globalInstance()->setStackSize(1u << 20);
    }
    SetBackend(std::make_unique<QtBackend>());
    ResetPlatformState();
}

void UseLockIndicatorSource(std::unique_ptr<LockIndicatorSource> source) {
    KeyTracker& k = Keys();
    k.source.reset();
    if (source && source->Start([](const LockIndicators& locks) { SetLocks(locks); })) k.source = std::move(source);
    else SetLocks({});
}

std::string RenderPng(::platform::Window& window) {
    QtNative* n = NativeOf(&window);
    if (!n || !n->Outer()) return {};
    QWidget* w = n->Outer();
    w->ensurePolished();
    if (w->layout()) w->layout()->activate();
    QCoreApplication::sendPostedEvents();
    SetPrinting(true);
    const QPixmap pixmap = w->grab();
    SetPrinting(false);
    QByteArray png;
    QBuffer buffer(&png);
    if (pixmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG")) return {};
    return png.toStdString();
}

bool SaveScreenshot(::platform::Window& window, const char* pngPath) {
    if (!pngPath) return false;
    const std::string png = RenderPng(window);
    const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
    return !png.empty() && WriteWholeFile(pngPath, {bytes, png.size()}) == 0;
}

}  // namespace platform::qt
