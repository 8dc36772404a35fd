// The tree control's native: a QTreeView over an item model that asks the tree's source only for
// the rows it shows, with an optional filter box above it.
#include "platform/controls.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_native.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace platform::qt {

namespace {

using Id = TreeSource::Id;

// A tree of no nodes, for a model whose view is gone.
class NoNodes final : public TreeSource {
public:
    std::uint32_t ChildCount(Id) const override { return 0; }
    Id Child(Id, std::uint32_t) const override { return kRoot; }
    Id Parent(Id) const override { return kRoot; }
    std::uint32_t Row(Id) const override { return 0; }
    std::string Label(Id) const override { return {}; }
    std::string Value(Id) const override { return {}; }
    ByteRange Range(Id) const override { return {}; }
};

// The nodes of a tree view's Shown() source as Qt asks for them; an index's internal id is the node's id.
class SourceModel : public QAbstractItemModel {
public:
    explicit SourceModel(TreeView& view) : view_(&view) {}
    // The view is going away: the model holds nothing from here on (its widgets go later).
    void Detach() {
        beginResetModel();
        view_ = nullptr;
        Forget();
        endResetModel();
    }

    QModelIndex IndexOf(Id id, int column = 0) const {
        if (id == TreeSource::kRoot || !SourceHolds(Src(), id)) return {};
        return createIndex(static_cast<int>(Src().Row(id)), column, quintptr{id});
    }
    void SetFont(const QFont& font) {
        bold_ = font;
        bold_.setBold(true);
    }
    static Id IdOf(const QModelIndex& index) { return index.isValid() ? index.internalId() : TreeSource::kRoot; }
    void Refresh(Id id) {
        const QModelIndex first = IndexOf(id, 0);
        if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(columnCount({}) - 1));
    }
    // The column count follows the view's headers; a change is a reset.
    void BeginReset() {
        Forget();
        beginResetModel();
    }
    void EndReset() { endResetModel(); }
    void BeginInsert(Id parent, std::uint32_t row) {
        Forget();
        beginInsertRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
    }
    void EndInsert() {
        Forget();
        endInsertRows();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        const TreeSource& source = Src();
        const Id p = IdOf(parent);
        // Laying out an opened node asks for each of its rows in turn: its count is asked once.
        if (p != countOf_ || &source != countIn_) {
            countOf_ = p;
            countIn_ = &source;
            count_ = source.ChildCount(p);
        }
        if (row < 0 || column < 0 || column >= columnCount(parent) || static_cast<std::uint32_t>(row) >= count_) return {};
        return createIndex(row, column, quintptr{source.Child(p, static_cast<std::uint32_t>(row))});
    }
    QModelIndex parent(const QModelIndex& child) const override {
        return child.isValid() ? IndexOf(Src().Parent(IdOf(child))) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0) return 0;
        return static_cast<int>(std::min<std::uint32_t>(Src().ChildCount(IdOf(parent)), INT_MAX));
    }
    int columnCount(const QModelIndex&) const override { return view_ && view_->HasColumns() ? 2 : 1; }
    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Id id = IdOf(index);
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(index.column() == 0 ? Src().Label(id) : Src().Value(id));
        case Qt::FontRole:
            return view_ && id == view_->MarkedId() ? QVariant(bold_) : QVariant();
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!view_ || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromStdString(view_->ColumnHeader(section));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    void Forget() { countIn_ = nullptr; }
    const TreeSource& Src() const {
        static const NoNodes none;
        return view_ ? view_->Shown() : none;
    }

    TreeView* view_;
    QFont bold_;
    // The child count index() asked for last, of node countOf_ in source countIn_.
    mutable const TreeSource* countIn_ = nullptr;
    mutable Id countOf_ = TreeSource::kRoot;
    mutable std::uint32_t count_ = 0;
};

// Draws a light frame around the marked node's row, apart from the selection's colour.
class MarkDelegate : public QStyledItemDelegate {
public:
    MarkDelegate(TreeView& view, QObject* parent) : QStyledItemDelegate(parent), view_(&view) {}
    void Detach() { view_ = nullptr; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!view_ || SourceModel::IdOf(index) != view_->MarkedId()) return;
        painter->save();
        painter->setPen(QColor(0x66, 0x99, 0xCC));
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == index.model()->columnCount(index.parent()) - 1) painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

private:
    TreeView* view_;
};

TreeView* ViewOf(const QWidget* w) { return dynamic_cast<TreeView*>(WindowOfWidget(w)); }

// The tree widget: keys the view takes first, the context menu and tooltips for elided texts.
class TreeWidget : public Reporting<QTreeView> {
public:
    using Reporting<QTreeView>::Reporting;
    int LabelsWidth() const { return sizeHintForColumn(0); }  // of the rows in sight
    TreeItem ItemAt(const QModelIndex& index) const {
        TreeView* view = ViewOf(this);
        return view ? view->ItemOf(SourceModel::IdOf(index)) : nullptr;
    }

    // Typing a label's first letters goes to the next row shown whose label starts with them.
    // Qt's own search reads every row shown, a million with the symbol table open: this one
    // looks at the next rows only.
    void keyboardSearch(const QString& search) override {
        // +, - and * open and close nodes; they are not typed into a search.
        if (search.isEmpty() || search == QLatin1String("+") || search == QLatin1String("-") || search == QLatin1String("*"))
            return;
        const bool goOn = typed_.isValid() && typed_.elapsed() < QApplication::keyboardInputInterval();
        typed_.start();
        prefix_ = goOn ? prefix_ + search : search;
        QModelIndex at = currentIndex();
        // Another letter of the same word may stay on the current row; a new word starts below it.
        if (!goOn || !at.isValid()) at = at.isValid() ? indexBelow(at) : model()->index(0, 0);
        for (int n = 0; at.isValid() && n < kSearchableRows; ++n, at = indexBelow(at)) {
            if (at.data().toString().startsWith(prefix_, Qt::CaseInsensitive)) {
                setCurrentIndex(at);
                return;
            }
        }
    }

protected:
    static constexpr int kSearchableRows = 1000;
    // Qt repaints the rows of the old and the new current and selected items; finding the row of
    // an item far from the last one found walks the rows shown (a million with the symbol table
    // open, after End or Home). The viewport, a few dozen rows, is repainted whole instead. With
    // an assistive tool listening, Qt's own way tells it of the change.
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        if (QAccessible::isActive()) QTreeView::selectionChanged(selected, deselected);
        else viewport()->update();
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (QAccessible::isActive()) {
            QTreeView::currentChanged(current, previous);
            return;
        }
        viewport()->update();
        if (current.isValid() && isVisible() && hasAutoScroll()) scrollTo(current);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const bool alt = e->modifiers() & Qt::AltModifier;
        const unsigned vk = e->key() == Qt::Key_Left ? VK_LEFT : e->key() == Qt::Key_Right ? VK_RIGHT
                          : e->key() == Qt::Key_Escape ? VK_ESCAPE : 0;
        TreeView* view = ViewOf(this);
        if (vk && view && view->NativeKey(vk, alt)) {
            e->accept();
            return;
        }
        QTreeView::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        TreeView* view = ViewOf(this);
        if (!view) return;
        const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
        // A mouse's menu event comes through the viewport, in its coordinates.
        const QModelIndex index = keyboard ? currentIndex() : indexAt(e->pos());
        const QPoint global = e->globalPos();
        view->NativeContextMenu(ItemAt(index), keyboard ? Point{-1, -1} : Point{global.x(), global.y()});
        e->accept();
    }
    bool viewportEvent(QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return QTreeView::viewportEvent(e);
        // A text shown in full needs no tip; an elided one shows its whole text.
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? index.data().toString() : QString();
        const QRect rect = visualRect(index);
        const int room = rect.width() - 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, viewport(), rect);
        return true;
    }

private:
    QString prefix_;
    QElapsedTimer typed_;
};

// The filter box: its edits go to the view; Esc clears it.
class FilterBox : public Reporting<QLineEdit> {
public:
    using Reporting<QLineEdit>::Reporting;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && !text().isEmpty()) {
            clear();
            if (TreeView* view = ViewOf(this)) view->NativeFilterEdited({});
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

// A tree view: the filter box over the tree, user picks (selection changes only), expansions,
// activations and edits reported; what the code changes is not reported back to it.
class TreeNative : public QtNative {
public:
    TreeNative(TreeView& owner, QWidget* outer) : QtNative(owner, outer), view_(owner) {
        auto* layout = new QVBoxLayout(outer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        filter_ = new FilterBox(outer);
        filter_->setClearButtonEnabled(true);
        filter_->hide();
        layout->addWidget(filter_);
        tree_ = new TreeWidget(outer);
        layout->addWidget(tree_);
        model_ = new SourceModel(owner);
        model_->setParent(tree_);
        tree_->setModel(model_);
        model_->SetFont(tree_->font());
        delegate_ = new MarkDelegate(owner, tree_);
        tree_->setItemDelegate(delegate_);
        tree_->setHeaderHidden(true);
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
        tree_->setUniformRowHeights(true);
        tree_->setItemsExpandable(true);
        tree_->setExpandsOnDoubleClick(true);
        tree_->setAllColumnsShowFocus(true);
        tree_->setTextElideMode(Qt::ElideRight);
        tree_->header()->setStretchLastSection(false);
        tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // The classic style draws the dotted lines and the +/- buttons of the tree control.
        if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
            classic->setParent(tree_);
            tree_->setStyle(classic);
        }
        ApplyStyle();
        QObject::connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, &guard_,
                         [this](const QItemSelection&, const QItemSelection&) {
                             // A pick is a change of the selection (a click, a key, an accessibility
                             // action). The view also moves its current index on its own (on focus-in,
                             // after a rebuild): that is no pick. A selection emptied by the user
                             // (Ctrl+click) picks nothing either.
                             if (quiet_) return;
                             const QModelIndexList picked = tree_->selectionModel()->selectedRows();
                             if (picked.size() == 1) view_.NativeSelected(tree_->ItemAt(picked.front()));
                         });
        QObject::connect(tree_, &QTreeView::expanded, &guard_, [this](const QModelIndex& index) {
            if (quiet_) return;
            view_.NativeExpanded(tree_->ItemAt(index), true);
            FitLabels();
        });
        // Once the user sets the labels' width, it stays.
        QObject::connect(tree_->header(), &QHeaderView::sectionResized, &guard_, [this](int section, int, int) {
            if (section == 0 && !fitting_) labelsSized_ = true;
        });
        QObject::connect(tree_, &QTreeView::collapsed, &guard_, [this](const QModelIndex& index) {
            if (!quiet_) view_.NativeExpanded(tree_->ItemAt(index), false);
        });
        QObject::connect(tree_, &QTreeView::activated, &guard_, [this](const QModelIndex& index) {
            view_.NativeActivated(tree_->ItemAt(index));
        });
        QObject::connect(filter_, &QLineEdit::textEdited, &guard_,
                         [this](const QString& text) { view_.NativeFilterEdited(text.toStdString()); });
    }

    // The widgets outlive this native for a moment (Qt deletes them later): from here on they
    // show nothing and report nothing.
    ~TreeNative() override {
        const QuietScope quiet(this);
        model_->Detach();
        delegate_->Detach();
    }

    QWidget* FocusWidget() const override { return tree_; }

    void StyleChanged() override {
        QtNative::StyleChanged();
        ApplyStyle();
    }
    void TextChanged() override { tree_->setAccessibleName(QString::fromStdString(view_.GetWindowText())); }

    void TreeAboutToReset() override {
        const QuietScope quiet(this);
        model_->BeginReset();
    }
    void TreeReset() override {
        const QuietScope quiet(this);
        model_->EndReset();
        // A new view of the same nodes shows them as they were: open, selected and marked.
        for (Id id : view_.ExpandedIds()) tree_->setExpanded(model_->IndexOf(id), true);
        Select(view_.SelectedId());
        if (view_.MarkedId() != TreeSource::kRoot) tree_->scrollTo(model_->IndexOf(view_.MarkedId()));
    }
    void TreeAboutToInsert(std::uint64_t parent, std::uint32_t row) override {
        const QuietScope quiet(this);
        model_->BeginInsert(parent, row);
    }
    void TreeInserted() override {
        const QuietScope quiet(this);
        model_->EndInsert();
    }
    void TreeSelect(std::uint64_t id) override {
        const QuietScope quiet(this);
        Select(id);
    }
    void TreeExpand(std::uint64_t id, bool expand) override {
        const QuietScope quiet(this);
        tree_->setExpanded(model_->IndexOf(id), expand);
    }
    void TreeMark(std::uint64_t previous, std::uint64_t id) override {
        model_->Refresh(previous);
        model_->Refresh(id);
        TreeEnsureVisible(id);
    }
    void TreeEnsureVisible(std::uint64_t id) override {
        const QModelIndex index = model_->IndexOf(id);
        if (index.isValid()) tree_->scrollTo(index);
    }
    void TreeOptionsChanged() override {
        const QuietScope quiet(this);
        const bool columns = view_.HasColumns();
        if (model_->columnCount({}) != tree_->header()->count()) {
            model_->BeginReset();
            model_->EndReset();
        }
        tree_->setHeaderHidden(!columns);
        if (columns) {
            // The labels keep a width the user may change; the values take the rest.
            QHeaderView* header = tree_->header();
            header->setSectionResizeMode(QHeaderView::Interactive);
            header->setStretchLastSection(true);
            header->setMinimumSectionSize(40);
            if (!columnsShown_) {
                fitting_ = true;
                header->resizeSection(0, 180);
                fitting_ = false;
            }
            columnsShown_ = true;
        }
        filter_->setVisible(view_.HasFilterBox());
        filter_->setPlaceholderText(QString::fromStdString(view_.FilterCue()));
        filter_->setAccessibleName(QString::fromStdString(view_.FilterCue()));
        const QString text = QString::fromStdString(view_.GetFilterText());
        if (filter_->text() != text) filter_->setText(text);
    }

private:
    // Changes made for the code are not reported back to it.
    struct QuietScope {
        explicit QuietScope(TreeNative* n) : n_(n), was_(n->quiet_) { n->quiet_ = true; }
        ~QuietScope() { n_->quiet_ = was_; }
        TreeNative* n_;
        bool was_;
    };
    void Select(Id id) {
        const QModelIndex index = model_->IndexOf(id);
        if (index.isValid()) {
            tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            tree_->scrollTo(index);
        } else {
            tree_->selectionModel()->clearSelection();
        }
    }
    // The labels' column as wide as the labels in sight need, leaving the values a third of the
    // pane; only until the user sizes it.
    void FitLabels() {
        if (!view_.HasColumns() || labelsSized_) return;
        const int room = tree_->viewport()->width() * 2 / 3;
        const int wanted = std::max(tree_->LabelsWidth(), 120);
        fitting_ = true;
        tree_->header()->resizeSection(0, std::min(wanted, std::max(room, 120)));
        fitting_ = false;
    }
    void ApplyStyle() {
        const std::uint32_t style = owner_->GetStyle();
        tree_->setRootIsDecorated(style & TVS_LINESATROOT);
        tree_->setFrameShape((owner_->GetExStyle() & WS_EX_CLIENTEDGE) || (style & WS_BORDER) ? QFrame::StyledPanel
                                                                                               : QFrame::NoFrame);
    }

    QObject guard_;  // the context of the connections to the widgets: they end with this native
    TreeView& view_;
    FilterBox* filter_;
    TreeWidget* tree_;
    SourceModel* model_;
    MarkDelegate* delegate_;
    bool quiet_ = false;
    bool columnsShown_ = false;
    bool labelsSized_ = false;  // by the user
    bool fitting_ = false;
};

}  // namespace

std::unique_ptr<NativeWindow> CreateTreeNative(Window& owner, const CreateStruct& cs) {
    auto* view = dynamic_cast<TreeView*>(&owner);
    if (!view) return CreateGenericNative(owner, cs);
    auto native = std::make_unique<TreeNative>(*view, new QWidget());
    native->Place(cs);
    native->Created();
    return native;
}

}  // namespace platform::qt
