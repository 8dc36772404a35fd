/*
 * Shows message boxes, file dialogs, pop-up menus and dialogs as Qt windows that block the caller
 * in a nested event loop, then turns the outcome into the id or result the caller expects. The
 * first three use Qt's own exec, while a Dialog runs in RunModalLoop, which records its loop and
 * end test on the stack kept by Loops. WakeModalLoop goes through that stack and quits the loops
 * whose test holds, so ending a Dialog has to lead to that call.
 */
#include "platform/qt/qt_modal.h"

#include "platform/controls.h"
#include "platform/qt/qt_native.h"

#include <functional>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace platform::qt {

namespace {

constexpr int IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// A running modal loop and the test of whether its dialog has ended.
struct ModalLoop {
    QEventLoop* loop;
    std::function<bool()> done;
};

// Innermost loop last. The entries point at QEventLoop objects on the stack frames of RunModalLoop
// and do not own them.
std::vector<ModalLoop>& Loops() {
    static std::vector<ModalLoop> loops;
    return loops;
}

// Runs a modal loop over widget until done() says the dialog has ended (checked after each
// user action that can end it) or the widget goes away.
void RunModalLoop(QWidget* widget, const std::function<bool()>& done) {
    // Turns null if the widget is deleted while the loop runs, so the loop condition never asks a
    // dead widget whether it is visible.
    QPointer<QWidget> guard(widget);
    // Set before show, because Qt applies a change of modality only when the window is next shown.
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    Raise(widget);
    QEventLoop loop;
    // Nested calls push and pop in strict order, so the pop below removes this entry. The
    // condition is tested again after each quit, so a loop woken too early goes back to waiting.
    Loops().push_back({&loop, done});
    while (guard && guard->isVisible() && !done()) loop.exec(QEventLoop::DialogExec);
    Loops().pop_back();
}

// Qt's own texts (the file dialog, an edit control's context menu) speak the user interface's
// language, Chinese, where Qt's translations are installed; elsewhere they stay as Qt ships them.
void InstallChineseQtTexts() {
    // The static initializer runs the load once; later calls do nothing, even if that load failed.
    static const bool installed = [] {
        // Owned by the application object, because an installed translator must outlive this
        // function.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            return QCoreApplication::installTranslator(translator);
        delete translator;
        return false;
    }();
    (void)installed;
}

QMessageBox::Icon IconFor(unsigned flags) {
    // The icon is one number in the masked bits, not separate flags: 0x34 gives 0x30, a warning,
    // and not 0x10 and 0x20 together.
    switch (flags & MB_ICONMASK) {
    case 0x10: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Modal requests answered by real Qt windows.
class Seam : public ModalSeam {
public:
    int MessageBox(const MessageBoxRequest& request) override {
        QMessageBox box(IconFor(request.flags), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), QMessageBox::NoButton,
                        request.ownedByMainWindow ? MainWindowWidget() : nullptr);
        // Without this Qt may take text that looks like markup for rich text and not show it
        // literally.
        box.setTextFormat(Qt::PlainText);
        struct Choice {
            int id;
            const char* text;
            QMessageBox::ButtonRole role;
        };
        std::vector<Choice> choices;
        // The low four bits choose the button set independently of the icon: 0x24 is a question
        // icon with Yes and No.
        switch (request.flags & 0x0F) {
        case 1: choices = {{IDOK, "确定", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
        case 2: choices = {{IDABORT, "中止(&A)", QMessageBox::RejectRole}, {IDRETRY, "重试(&R)", QMessageBox::AcceptRole},
                           {IDIGNORE, "忽略(&I)", QMessageBox::AcceptRole}}; break;
        case 3: choices = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole},
                           {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
        case 4: choices = {{IDYES, "是(&Y)", QMessageBox::YesRole}, {IDNO, "否(&N)", QMessageBox::NoRole}}; break;
        case 5: choices = {{IDRETRY, "重试(&R)", QMessageBox::AcceptRole}, {IDCANCEL, "取消", QMessageBox::RejectRole}}; break;
        default: choices = {{IDOK, "确定", QMessageBox::AcceptRole}}; break;
        }
        std::vector<std::pair<QPushButton*, int>> buttons;
        for (const Choice& c : choices) buttons.emplace_back(box.addButton(QString::fromUtf8(c.text), c.role), c.id);
        box.setDefaultButton(buttons.front().first);
        // Escape answers Cancel where there is one, else the only button.
        for (auto& [b, id] : buttons)
            if (id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(b);
        box.exec();
        for (auto& [b, id] : buttons)
            if (box.clickedButton() == b) return id;
        // Reached when the clicked button is none of those added; a box with a single button still
        // answers with that button's id.
        return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
    }

    FileDialogResult RunFileDialog(const FileDialogRequest& request) override {
        FileDialogResult result;
        // A cancelled dialog hands the initial path back to the caller.
        result.path = request.initialPath;
        InstallChineseQtTexts();
        QFileDialog dialog(MainWindowWidget(), QString::fromUtf8(request.forOpening ? "打开" : "另存为"));
        dialog.setAcceptMode(request.forOpening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.forOpening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilter(QString::fromUtf8("所有文件 (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == QLatin1String("offscreen"));
        if (!request.initialPath.empty()) {
            // Anything that is not an existing directory is split as a file path: for docs/a.bin
            // the dialog starts in docs with a.bin filled in, whether or not the file exists.
            const QFileInfo info(QString::fromStdString(request.initialPath));
            if (info.isDir()) dialog.setDirectory(info.absoluteFilePath());
            else {
                dialog.setDirectory(info.absolutePath());
                dialog.selectFile(info.fileName());
            }
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
        const QString path = dialog.selectedFiles().front();
        result.ok = true;
        result.path = path.toStdString();
        result.fileName = QFileInfo(path).fileName().toStdString();
        return result;
    }

    unsigned TrackPopupMenu(const MenuData& popup, Point screen, unsigned /*flags*/, Window& owner) override {
        QMenu menu(ContainerOf(&owner));
        FillMenu(menu, popup.items);
        // Any way an item is chosen counts (a click, a key, or an action triggered directly).
        QAction* triggered = nullptr;
        QObject::connect(&menu, &QMenu::triggered, &menu, [&triggered](QAction* a) { triggered = a; });
        QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
        if (!chosen) chosen = triggered;
        // The id is the data FillMenu stored on the action; 0 means nothing was chosen.
        return chosen ? chosen->data().toUInt() : 0;
    }

    int RunModalDialog(Dialog& dialog) override {
        InstallChineseQtTexts();  // the edit controls' own context menus
        // -1 stands for a dialog that could not be created.
        if (!dialog.CreateIndirect()) return -1;
        QtNative* n = NativeOf(&dialog);
        // A dialog may already have ended itself while being created; it then skips the loop and
        // its result is returned at once.
        if (n && n->Outer() && !dialog.IsEnded()) {
            RunModalLoop(n->Outer(), [&dialog] { return dialog.IsEnded() || !dialog.IsWindow(); });
        }
        return dialog.Result();
    }

    void Beep(unsigned) override { QApplication::beep(); }
};

}  // namespace

ModalSeam& QtModal() {
    static Seam seam;
    return seam;
}

// Calls itself for submenus. The menu owns the submenus and actions added here, so they go when it
// does.
void FillMenu(QMenu& menu, const std::vector<MenuItemData>& items) {
    for (const MenuItemData& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.items.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            FillMenu(*sub, item.items);
            sub->setEnabled(item.enabled);
        } else {
            QAction* a = menu.addAction(QString::fromStdString(item.text));
            a->setData(item.id);
            a->setEnabled(item.enabled);
            a->setCheckable(item.checkable);
        }
    }
}

QWidget* MainWindowWidget() {
    QtNative* n = NativeOf(GetMainFrame());
    return n ? n->Outer() : nullptr;
}

// The end tests run while the stack is being walked, so they must not start or finish a modal
// loop.
void WakeModalLoop() {
    for (const ModalLoop& l : Loops())
        if (l.done()) l.loop->quit();
}

}  // namespace platform::qt
