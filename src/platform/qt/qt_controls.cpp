// Natives of the dialog and its controls (edit, push button, static).
#include "platform/controls.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_native.h"

#include <algorithm>
#include <vector>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

namespace platform::qt {

namespace {

constexpr std::uint32_t ES_MULTILINE = 0x0004;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t SS_TYPEMASK = 0x001F;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;
constexpr std::uint32_t SS_ICON = 0x0003;
constexpr std::uint32_t SS_NOPREFIX = 0x0080;

// A multi-line edit's text as QPlainTextEdit takes it (its lines end in "\n" alone).
QString EditText(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// A static's text as its label shows it: '&' marks a mnemonic unless SS_NOPREFIX is set.
QString StaticText(const QString& text, std::uint32_t style) {
    return (style & SS_NOPREFIX) ? text : WithoutPrefixes(text);
}

// --- dialog -----------------------------------------------------------------------------------

// A dialog window whose own ways of closing end it through the dialog's commands.
class DialogWidget : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // Escape and the close button are IDCANCEL, as for a dialog's own Cancel button.
    void reject() override { End(IDCANCEL); }
    void accept() override { End(IDOK); }
    void keyPressEvent(QKeyEvent* e) override {
        // Enter presses the default push button (the dialog's own accept would skip its id).
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->modifiers()) {
            for (QPushButton* b : findChildren<QPushButton*>()) {
                if (b->isDefault() && b->isEnabled() && b->isVisible()) {
                    b->click();
                    return;
                }
            }
        }
        QDialog::keyPressEvent(e);
    }

private:
    void End(unsigned id) {
        if (Window* w = WindowOfWidget(this)) w->SendCommand(id);
        WakeModalLoop();
    }
};

// A dialog: ending or destroying it wakes the modal loop that runs it.
class DialogNative : public QtNative {
public:
    DialogNative(Window& owner, DialogWidget* dialog) : QtNative(owner, dialog) {}
    // Without a sizing border (a modal frame) the box keeps the size its template gives it.
    void Move(const Rect& rect) override {
        if (!outer_) return;
        outer_->setMinimumSize(0, 0);
        outer_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QtNative::Move(rect);
        if (!(owner_->GetStyle() & WS_THICKFRAME)) outer_->setFixedSize(outer_->size());
    }
    void Show(int command) override {
        QtNative::Show(command);
        if (command == SW_HIDE) WakeModalLoop();
    }
    void Destroy() override {
        QtNative::Destroy();
        WakeModalLoop();
    }
    void CenterOnScreen() override {
        if (!outer_) return;
        QWidget* over = outer_->parentWidget();
        QRect area = over && over->isVisible() ? over->frameGeometry()
                                                : (outer_->screen() ? outer_->screen()->availableGeometry() : QRect());
        if (area.isEmpty()) return;
        const QSize size = outer_->size();
        outer_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
};

// --- controls ---------------------------------------------------------------------------------

// An edit, push button or static: the window text shows on the widget.
class ControlNative : public QtNative {
public:
    ControlNative(Window& owner, QWidget* widget) : QtNative(owner, widget) {}
    void TextChanged() override {
        const QString text = QString::fromStdString(owner_->GetWindowText());
        if (auto* edit = qobject_cast<QPlainTextEdit*>(outer_.data())) {
            edit->setPlainText(EditText(text));
        } else if (auto* line = qobject_cast<QLineEdit*>(outer_.data())) {
            line->setText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(outer_.data())) {
            button->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(outer_.data())) {
            if (label->pixmap().isNull())
                label->setText(StaticText(text, owner_->GetStyle()));
        }
    }
};

// The image of icon resource id (a null pixmap when it is missing or unreadable).
QPixmap IconPixmap(unsigned id) {
    const IconData* icon = FindIcon(id);
    QPixmap pm;
    if (!icon || icon->png.empty() || !pm.loadFromData(icon->png.data(), static_cast<uint>(icon->png.size()), "PNG"))
        return {};
    return pm;
}

}  // namespace

QIcon WindowIconFor(unsigned id) {
    const QPixmap pm = IconPixmap(id);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

std::unique_ptr<NativeWindow> CreateDialogNative(Window& owner, const CreateStruct& cs) {
    auto* dialog = new DialogWidget(MainWindowWidget());
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setWindowTitle(QString::fromStdString(cs.windowName));
    dialog->setModal(true);
    auto native = std::make_unique<DialogNative>(owner, dialog);
    native->Place(cs);
    native->Created();
    return native;
}

std::unique_ptr<NativeWindow> CreateControlNative(Window& owner, const CreateStruct& cs) {
    QWidget* widget = nullptr;
    const QString text = QString::fromStdString(cs.windowName);
    auto* control = dynamic_cast<ControlWindow*>(&owner);
    switch (owner.Kind()) {
    case WindowKind::Edit:
        if (cs.style & ES_MULTILINE) {
            auto* edit = new Reporting<QPlainTextEdit>();
            edit->setReadOnly(cs.style & ES_READONLY);
            // Scroll bars and a border only where the style asks for them, as on the platform.
            edit->setVerticalScrollBarPolicy((cs.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy((cs.style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            edit->setFrameShape((cs.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
            edit->document()->setDocumentMargin(1);
            edit->setPlainText(EditText(text));
            widget = edit;
        } else {
            auto* edit = new Reporting<QLineEdit>(text);
            edit->setReadOnly(cs.style & ES_READONLY);
            edit->setFrame(cs.style & WS_BORDER);
            // What the user types is the window's text, as an edit control's is.
            QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
                if (Window* w = WindowOfWidget(edit)) w->NativeTextEdited(t.toStdString());
            });
            widget = edit;
        }
        // A read-only edit lies on the dialog's face colour, not the white of an editable one.
        if (cs.style & ES_READONLY) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            widget->setPalette(palette);
        }
        break;
    case WindowKind::Button: {
        auto* button = new Reporting<QPushButton>(text);
        button->setDefault(cs.style & BS_DEFPUSHBUTTON);
        button->setAutoDefault(false);
        const unsigned id = cs.id;
        QObject::connect(button, &QPushButton::clicked, button, [button, id] {
            // A push button sends its id to the dialog, as BN_CLICKED does.
            Window* w = WindowOfWidget(button);
            if (w && w->GetParent()) w->GetParent()->SendCommand(id);
            WakeModalLoop();
        });
        widget = button;
        break;
    }
    default: {
        auto* label = new Reporting<QLabel>();
        if ((cs.style & SS_TYPEMASK) == SS_ICON) {
            const int size = std::max(32, std::min(cs.rect.Width(), cs.rect.Height()));
            const QPixmap pm = IconPixmap(control ? control->IconId() : 0);
            label->setPixmap(pm.isNull() ? pm : pm.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        } else {
            label->setText(StaticText(text, cs.style));
            const std::uint32_t align = cs.style & SS_TYPEMASK;
            label->setAlignment((align == SS_CENTER ? Qt::AlignHCenter : align == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignTop);
            label->setWordWrap(align <= SS_RIGHT);
        }
        widget = label;
        break;
    }
    }
    widget->setFont(DefaultUiFont());
    // A static labels the control made after it, as its mnemonic would lead there: assistive
    // tools name an edit by its label and relate the two.
    if (owner.Kind() == WindowKind::Edit && owner.GetParent()) {
        const std::vector<Window*>& siblings = owner.GetParent()->Children();
        const auto at = std::find(siblings.begin(), siblings.end(), &owner);
        const QtNative* before = at != siblings.begin() && at != siblings.end() ? NativeOf(*(at - 1)) : nullptr;
        auto* label =
            before && before->Owner()->Kind() == WindowKind::Static ? qobject_cast<QLabel*>(before->Outer()) : nullptr;
        if (label && label->pixmap().isNull()) label->setBuddy(widget);
    }
    auto native = std::make_unique<ControlNative>(owner, widget);
    native->Place(cs);
    // An icon static takes the icon's size, as the platform's does.
    if (owner.Kind() == WindowKind::Static && (cs.style & SS_TYPEMASK) == SS_ICON && widget->width() < 32)
        widget->resize(32, 32);
    native->Created();
    return native;
}

}  // namespace platform::qt
