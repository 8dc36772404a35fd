// The tree control's native: a table of the rows the tree shows (a flat item model over the
// tree's source, asked only for the rows in sight) drawn and driven as a tree control, with an
// optional filter box above it; to assistive tools it is a tree of the same rows.
#include "platform/controls.h"
#include "platform/qt/qt_atspi.h"
#include "platform/qt/qt_draw.h"
#include "platform/qt/qt_native.h"
#include "platform/tree_rows.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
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

// The rows of a tree view's Shown() source as a flat list, as Qt asks for them: a view of a
// million rows lays out nothing per row, and opening or closing a node adds or removes one block
// of rows. An index's internal id is its row's node.
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(TreeView& view) : view_(&view) { rows_.Reset(&view.Shown(), view.ExpandedIds()); }
    // The view is going away: the model holds nothing from here on (its widgets go later).
    void Detach() {
        beginResetModel();
        view_ = nullptr;
        rows_.Reset(nullptr);
        endResetModel();
    }

    static Id IdOf(const QModelIndex& index) { return index.isValid() ? index.internalId() : TreeSource::kRoot; }
    QModelIndex IndexOf(Id id, int column = 0) const {
        const std::int64_t row = rows_.RowOf(id);
        if (row < 0 || row >= INT_MAX) return {};
        return createIndex(static_cast<int>(row), column, quintptr{id});
    }
    const TreeRows& Rows() const { return rows_; }
    const TreeSource& Src() const {
        static const NoNodes none;
        return view_ ? view_->Shown() : none;
    }
    void SetFont(const QFont& font) {
        bold_ = font;
        bold_.setBold(true);
    }
    void Refresh(Id id) {
        const QModelIndex first = IndexOf(id, 0);
        if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(columnCount({}) - 1));
    }

    // A new source, or another view of it: the rows are made again, with the view's open nodes
    // open, in one go. The old source may be gone by the end, so nothing of it is kept.
    void BeginReset() {
        beginResetModel();
        rows_.Reset(nullptr);
    }
    void EndReset() {
        if (view_) rows_.Reset(&Src(), view_->ExpandedIds());
        endResetModel();
    }
    // The columns follow the view's headers; the rows stay.
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }
    // The source is about to gain a last child of parent, and has gained it.
    void BeginInsert(Id parent) {
        inserting_ = false;
        if (parent != TreeSource::kRoot && !rows_.IsOpen(parent)) return;
        const TreeRows::Block below = rows_.Below(parent);
        if (parent != TreeSource::kRoot && below.first == 0) return;  // hidden
        const int row = static_cast<int>(below.first + below.count);
        beginInsertRows({}, row, row);
        inserting_ = true;
    }
    void EndInsert(Id parent) {
        rows_.ChildAdded(parent);
        if (inserting_) endInsertRows();
        inserting_ = false;
    }
    // Opens or closes a node; false when it was so already or the source lacks it.
    bool SetOpen(Id id, bool open) {
        if (id == TreeSource::kRoot || rows_.IsOpen(id) == open || !SourceHolds(Src(), id)) return false;
        const TreeRows::Block block = rows_.Below(id);
        const int first = static_cast<int>(block.first), last = static_cast<int>(block.first + block.count) - 1;
        if (block.count == 0) {
            open ? rows_.Open(id) : rows_.Close(id);
        } else if (open) {
            beginInsertRows({}, first, last);
            rows_.Open(id);
            endInsertRows();
        } else {
            beginRemoveRows({}, first, last);
            rows_.Close(id);
            endRemoveRows();
        }
        return true;
    }
    // Opens id and the nodes under it a level at a time, while the rows they add stay within
    // bound: a table of a million records opens, its records stay closed. Reports each node opened.
    void OpenAll(Id id, std::uint64_t bound, const std::function<void(Id)>& opened) {
        const TreeSource& source = Src();
        if (!SourceHolds(source, id) || !source.ChildCount(id)) return;
        // The rows below id go and come back as one block, with the nodes under it opened while hidden.
        const bool wasOpen = rows_.IsOpen(id);
        SetOpen(id, false);
        std::uint64_t rows = source.ChildCount(id);
        std::vector<Id> level{id};
        while (rows <= bound && !level.empty()) {
            std::vector<Id> next;
            std::uint64_t added = 0;
            for (Id node : level) {
                const std::uint32_t n = source.ChildCount(node);
                for (std::uint32_t row = 0; row < n && rows + added <= bound; ++row) {
                    const Id kid = source.Child(node, row);
                    if (const std::uint32_t below = source.ChildCount(kid)) {
                        next.push_back(kid);
                        added += below;
                    }
                }
            }
            if (rows + added > bound) break;
            for (Id node : next) {
                if (rows_.IsOpen(node)) continue;
                rows_.Open(node);
                opened(node);
            }
            rows += added;
            level = std::move(next);
        }
        SetOpen(id, true);
        if (!wasOpen) opened(id);
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(std::min<std::uint64_t>(rows_.Count(), INT_MAX));
    }
    int columnCount(const QModelIndex& parent) const override {
        return !parent.isValid() && view_ && view_->HasColumns() ? 2 : 1;
    }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (parent.isValid() || row < 0 || column < 0 || column >= columnCount({}) || row >= rowCount({})) return {};
        return createIndex(row, column, quintptr{rows_.IdAt(static_cast<std::uint64_t>(row))});
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Id id = IdOf(index);
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(index.column() == 0 ? Src().Label(id) : Src().Value(id));
        case Qt::FontRole:
            return view_ && id == view_->MarkedId() ? QVariant(bold_) : QVariant();
        case Qt::AccessibleDescriptionRole: {
            // Beside the states and attributes of a tree item, the label's cell tells its level and
            // whether it is open in words, for tools that read descriptions.
            if (index.column() != 0) return {};
            QString text = QString::fromUtf8("第 %1 级").arg(rows_.Depth(id) + 1);
            if (Src().ChildCount(id)) text += QString::fromUtf8(rows_.IsOpen(id) ? "，已展开" : "，已折叠");
            return text;
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!view_ || orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromStdString(view_->ColumnHeader(section));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    TreeView* view_;
    TreeRows rows_;
    QFont bold_;
    bool inserting_ = false;
};

TreeView* ViewOf(const QWidget* w) { return dynamic_cast<TreeView*>(WindowOfWidget(w)); }

// The rows' header (hidden). The rows are all alike (one fixed height, none hidden or moved), so
// rows inserted anywhere are sections added at the end: Qt's own insertion looks at every
// section, milliseconds of a node's opening among a million rows.
class RowsHeader : public QHeaderView {
public:
    explicit RowsHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    void setModel(QAbstractItemModel* model) override {
        QObject::disconnect(inserted_);
        QHeaderView::setModel(model);
        if (model && QObject::disconnect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this,
                                         SLOT(sectionsInserted(QModelIndex, int, int))))
            inserted_ =
                QObject::connect(model, &QAbstractItemModel::rowsInserted, this, [this] { initializeSections(); });
    }

private:
    QMetaObject::Connection inserted_;
};

// The tree widget: a table of the rows shown that draws and acts as a tree control (lines and
// boxes, keys that open and close, a click on a box), with the context menu and tooltips for
// elided texts.
class TreeWidget : public Reporting<QTableView> {
public:
    TreeWidget(QWidget* parent, RowsModel& model) : Reporting<QTableView>(parent), model_(model) {
        setVerticalHeader(new RowsHeader(this));
        setModel(&model);
        setShowGrid(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setTabKeyNavigation(false);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setTextElideMode(Qt::ElideRight);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        QHeaderView* rows = verticalHeader();
        rows->hide();
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setMinimumSectionSize(1);
        // Fitting a column to its contents looks at the rows in sight only.
        rows->setResizeContentsPrecision(0);
        horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsClickable(false);
    }

    void SetRootDecorated(bool on) {
        if (rootDecorated_ == on) return;
        rootDecorated_ = on;
        viewport()->update();
    }
    int Indent() const { return style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this); }
    // Where a row's label starts in column 0: a step per level, and one for the top level's
    // boxes when the root is decorated.
    int Indentation(Id id) const {
        const int levels = model_.Rows().Depth(id) + (rootDecorated_ ? 1 : 0);
        return Indent() * levels;
    }
    bool IsOpen(const QModelIndex& index) const { return model_.Rows().IsOpen(RowsModel::IdOf(index)); }
    bool HasChildren(const QModelIndex& index) const {
        return index.isValid() && model_.Src().ChildCount(RowsModel::IdOf(index));
    }
    int LabelsWidth() const { return sizeHintForColumn(0); }  // of the rows in sight
    TreeItem ItemAt(const QModelIndex& index) const {
        TreeView* view = ViewOf(this);
        return view ? view->ItemOf(RowsModel::IdOf(index)) : nullptr;
    }
    // Rows added or removed are laid out first, or the scroll range would still be the old one.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
        executeDelayedItemsLayout();
        QTableView::scrollTo(index, hint);
    }
    // The label's part of a cell of column 0, right of the lines and box, as a tree's item is.
    QRect visualRect(const QModelIndex& index) const override {
        QRect rect = QTableView::visualRect(index);
        if (index.isValid() && index.column() == 0) rect.setLeft(rect.left() + Indentation(RowsModel::IdOf(index)));
        return rect;
    }
    // The lines and the box of the row of index, in rect: its own level innermost, then a
    // line for each ancestor that has siblings below it.
    void DrawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
        const TreeSource& source = model_.Src();
        const Id id = RowsModel::IdOf(index);
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        QStyle::State extra = QStyle::State_None;
        if (isEnabled()) extra |= QStyle::State_Enabled;
        if (hasFocus()) extra |= QStyle::State_Active;
        if (selectionModel()->isRowSelected(index.row(), {})) extra |= QStyle::State_Selected;
        // The table filled the whole row for a selected one; a tree's lines stand on the base colour.
        painter->fillRect(rect, opt.palette.brush(QPalette::Base));
        const int indent = Indent();
        const int outer = rootDecorated_ ? 0 : 1;
        int level = model_.Rows().Depth(id);
        QRect primitive(rect.right() + 1, rect.top(), indent, rect.height());
        const auto hasMoreSiblings = [&](Id node) {
            return source.Row(node) + 1 < source.ChildCount(source.Parent(node));
        };
        if (level >= outer) {
            primitive.moveLeft(primitive.left() - indent);
            opt.rect = primitive;
            opt.state = QStyle::State_Item | extra;
            if (hasMoreSiblings(id)) opt.state |= QStyle::State_Sibling;
            if (source.ChildCount(id)) opt.state |= QStyle::State_Children;
            if (model_.Rows().IsOpen(id)) opt.state |= QStyle::State_Open;
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
        }
        Id at = id;
        for (--level; level >= outer; --level) {
            at = source.Parent(at);
            primitive.moveLeft(primitive.left() - indent);
            opt.rect = primitive;
            opt.state = extra;
            if (hasMoreSiblings(at)) opt.state |= QStyle::State_Sibling;
            style()->drawPrimitive(QStyle::PE_IndicatorBranch, &opt, painter, this);
        }
    }

    // Typing a label's first letters goes to the next row shown whose label starts with them;
    // it looks at the next rows only, not at a million of them.
    void keyboardSearch(const QString& search) override {
        // +, - and * open and close nodes; they are not typed into a search.
        if (search.isEmpty() || search == QLatin1String("+") || search == QLatin1String("-") || search == QLatin1String("*"))
            return;
        const bool goOn = typed_.isValid() && typed_.elapsed() < QApplication::keyboardInputInterval();
        typed_.start();
        prefix_ = goOn ? prefix_ + search : search;
        // Another letter of the same word may stay on the current row; a new word starts below it.
        const QModelIndex current = currentIndex();
        int row = current.isValid() ? current.row() + (goOn ? 0 : 1) : 0;
        const int rows = model()->rowCount();
        for (int n = 0; row < rows && n < kSearchableRows; ++n, ++row) {
            const QModelIndex at = model()->index(row, 0);
            if (at.data().toString().startsWith(prefix_, Qt::CaseInsensitive)) {
                setCurrentIndex(at);
                return;
            }
        }
    }

    // Opens or closes the row's node as the user does: the view hears of it.
    std::function<void(Id, bool)> userToggled;
    std::function<void(Id)> userOpenedAll;
    std::function<void()> resized;

    void Toggle(const QModelIndex& index, bool open) {
        const Id id = RowsModel::IdOf(index);
        if (id != TreeSource::kRoot && userToggled) userToggled(id, open);
    }
    // Picks the row as a click does.
    void Pick(const QModelIndex& index) {
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    RowsModel& Model() const { return model_; }

protected:
    static constexpr int kSearchableRows = 1000;

    // The row whose +/- box is at pos, if any.
    QModelIndex BoxAt(const QPoint& pos) const {
        const QModelIndex index = indexAt(pos);
        if (!index.isValid() || index.column() != 0 || !HasChildren(index)) return {};
        const Id id = RowsModel::IdOf(index);
        if (!rootDecorated_ && model_.Rows().Depth(id) == 0) return {};
        const QRect label = visualRect(index);
        return pos.x() >= label.left() - Indent() && pos.x() < label.left() ? index : QModelIndex();
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) override {
        const int rows = model()->rowCount();
        if (rows == 0) return {};
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return model()->index(0, 0);
        const int row = current.row();
        const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(row)));
        const auto at = [&](int r) { return model()->index(std::clamp(r, 0, rows - 1), 0); };
        QScrollBar* bar = horizontalScrollBar();
        switch (action) {
        case MoveUp:
        case MovePrevious:
            return at(row - 1);
        case MoveDown:
        case MoveNext:
            return at(row + 1);
        case MoveHome:
            return at(0);
        case MoveEnd:
            return at(rows - 1);
        case MovePageUp:
            return at(row - page);
        case MovePageDown:
            return at(row + page);
        case MoveLeft: {
            // An open node closes; a closed one or a leaf goes to its parent; at the top the
            // view scrolls left.
            if (IsOpen(current) && bar->value() == bar->minimum()) {
                Toggle(current, false);
                return current;
            }
            const Id parent = model_.Src().Parent(RowsModel::IdOf(current));
            if (parent != TreeSource::kRoot) return model_.IndexOf(parent);
            bar->setValue(bar->value() - bar->singleStep());
            return current;
        }
        case MoveRight:
            // A closed node opens, an open one goes to its first child; a leaf scrolls right.
            if (HasChildren(current) && IsOpen(current)) return at(row + 1);
            if (HasChildren(current)) {
                Toggle(current, true);
                return current;
            }
            bar->setValue(bar->value() + bar->singleStep());
            return current;
        }
        return current;
    }

    // Qt repaints the rows of the old and the new current and selected items; the viewport, a
    // few dozen rows, is repainted whole instead. With an assistive tool listening, Qt's own way
    // repaints, and the tool hears of the change from the tree's rows (a table's would name cells
    // the tree does not have).
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        if (!QAccessible::isActive()) {
            viewport()->update();
            return;
        }
        TellRows(deselected, QAccessible::SelectionRemove);
        TellRows(selected, QAccessible::SelectionAdd);
        QAbstractItemView::selectionChanged(selected, deselected);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (QAccessible::isActive()) {
            if (hasFocus()) TellRow(current, QAccessible::Focus);
            QAbstractItemView::currentChanged(current, previous);
            viewport()->update();  // the focus frame spans the row, beyond the cells Qt repaints
            return;
        }
        viewport()->update();
        if (current.isValid() && isVisible() && hasAutoScroll()) scrollTo(current);
    }
    // The focus comes to the current row, as tools hear it.
    void focusInEvent(QFocusEvent* e) override {
        Reporting<QTableView>::focusInEvent(e);
        if (QAccessible::isActive()) TellRow(currentIndex(), QAccessible::Focus);
    }
    // As a tree control shows it, the current row's focus frame runs from its label to the end
    // of the last column, not around each cell.
    void paintEvent(QPaintEvent* e) override {
        QTableView::paintEvent(e);
        const QModelIndex current = currentIndex();
        if (!hasFocus() || !current.isValid()) return;
        const QRect label = visualRect(current.siblingAtColumn(0));
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.state |= QStyle::State_KeyboardFocusChange;
        const bool selected = selectionModel()->isRowSelected(current.row(), {});
        o.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Window);
        const int right = horizontalHeader()->length() - horizontalHeader()->offset();
        o.rect = QRect(label.left(), label.top(), right - label.left(), label.height());
        QPainter painter(viewport());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &painter, this);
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
        // + and - open and close the current node, * opens it and what lies under it.
        const QModelIndex current = currentIndex();
        const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (current.isValid() && plain && HasChildren(current)) {
            switch (e->key()) {
            case Qt::Key_Plus:
                Toggle(current, true);
                e->accept();
                return;
            case Qt::Key_Minus:
                Toggle(current, false);
                e->accept();
                return;
            case Qt::Key_Asterisk:
                if (userOpenedAll) userOpenedAll(RowsModel::IdOf(current));
                e->accept();
                return;
            default:
                break;
            }
        }
        QTableView::keyPressEvent(e);
    }
    // A press on a +/- box opens or closes its node and selects nothing; its release is its own.
    void mousePressEvent(QMouseEvent* e) override {
        const QModelIndex box = e->button() == Qt::LeftButton ? BoxAt(e->position().toPoint()) : QModelIndex();
        if (box.isValid()) {
            boxPressed_ = true;
            Toggle(box, !IsOpen(box));
            e->accept();
            return;
        }
        boxPressed_ = false;
        pressed_ = RowsModel::IdOf(indexAt(e->position().toPoint()));
        QTableView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (boxPressed_) {
            boxPressed_ = false;
            e->accept();
            return;
        }
        QTableView::mouseReleaseEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (boxPressed_) return;
        QTableView::mouseMoveEvent(e);
    }
    // A double-click activates the row (Qt's activated) and then opens or closes its node.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const QPoint pos = e->position().toPoint();
        if (BoxAt(pos).isValid()) return;
        const Id id = RowsModel::IdOf(indexAt(pos));
        const bool same = id != TreeSource::kRoot && id == pressed_;
        QTableView::mouseDoubleClickEvent(e);
        if (!same || e->button() != Qt::LeftButton) return;
        const QModelIndex index = model_.IndexOf(id);
        if (HasChildren(index)) Toggle(index, !IsOpen(index));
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
        if (e->type() != QEvent::ToolTip) return QTableView::viewportEvent(e);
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
    // The rows are as high as a tree's rows of this font and style.
    void changeEvent(QEvent* e) override {
        QTableView::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) FitRowHeight();
    }
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        if (resized) resized();
    }
    void showEvent(QShowEvent* e) override {
        FitRowHeight();
        QTableView::showEvent(e);
    }

private:
    void TellRow(const QModelIndex& index, QAccessible::Event what);
    void TellRows(const QItemSelection& rows, QAccessible::Event what) {
        for (const QItemSelectionRange& range : rows)
            for (int row = range.top(); row <= range.bottom(); ++row) TellRow(model_.index(row, 0, {}), what);
    }
    void FitRowHeight() {
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.features |= QStyleOptionViewItem::HasDisplay;
        opt.text = QStringLiteral("Xg");
        const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this).height();
        if (height > 0 && verticalHeader()->defaultSectionSize() != height)
            verticalHeader()->setDefaultSectionSize(height);
    }

    RowsModel& model_;
    bool rootDecorated_ = true;
    bool boxPressed_ = false;
    Id pressed_ = TreeSource::kRoot;
    QString prefix_;
    QElapsedTimer typed_;
};

// --- what assistive tools read ----------------------------------------------------------------

// A cell of the tree as assistive tools read it: in column 0 the node's tree item (its label,
// whether it opens and is open, its level, its place among its siblings, its parent node, and
// actions that open, close and pick it), in column 1 its value. A cell stands for its node
// wherever its row goes; it is gone when the tree's rows are made again.
class TreeCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface,
                           public AtSpiExtras {
public:
    TreeCellAccessible(TreeWidget* view, Id id, int column) : view_(view), id_(id), column_(column) {}

    // The row's index in the widget's model; invalid while a closed ancestor hides it.
    QModelIndex Index() const { return view_ ? view_->Model().IndexOf(id_, column_) : QModelIndex(); }

    bool isValid() const override {
        return view_ && SourceHolds(view_->Model().Src(), id_) && column_ < view_->Model().columnCount({});
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const QModelIndex index = Index();
        if (t == QAccessible::Name) return index.data().toString();
        if (t == QAccessible::Description) return index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const QModelIndex index = Index();
        if (!index.isValid()) return {};
        const QRect r = view_->visualRect(index);
        return r.translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return column_ == 0 ? QAccessible::TreeItem : QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex index = Index();
        if (!index.isValid()) {
            s.invisible = true;
            s.offscreen = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = view_->selectionModel()->isRowSelected(index.row(), {});
        s.focused = column_ == 0 && view_->hasFocus() && view_->currentIndex().row() == index.row();
        s.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index));
        s.disabled = !view_->isEnabled();
        if (column_ != 0) return s;
        if (view_->Model().Src().ChildCount(id_)) {
            s.expandable = true;
            const bool open = view_->Model().Rows().IsOpen(id_);
            s.expanded = open;
            s.collapsed = !open;
        }
        // The node the hex caret is in: the row the tree marks.
        const TreeView* tree = ViewOf(view_.data());
        s.active = tree && tree->MarkedId() == id_;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // --- the cell in the tree's table -------------------------------------------------------------
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return Index().isValid() ? Index().row() : -1; }
    bool isSelected() const override { return state().selected; }
    QAccessibleInterface* table() const override { return parent(); }

    // --- actions: open or close the node, pick it -------------------------------------------------
    QStringList actionNames() const override {
        QStringList names;
        if (column_ == 0 && state().expandable) names << (state().expanded ? kCollapse : kExpand);
        names << kSelect;
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        if (name == kExpand) return QString::fromUtf8("展开");
        if (name == kCollapse) return QString::fromUtf8("折叠");
        if (name == kSelect) return QString::fromUtf8("选中");
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const QModelIndex index = Index();
        if (!index.isValid() || !actionNames().contains(name)) return;
        if (name == kSelect) view_->Pick(index);
        else
            view_->Toggle(index, name == kExpand);
    }

    // --- what the bridge does not carry -----------------------------------------------------------
    // The row's level, its place among its siblings and, for the marked one, that it is where the
    // hex caret is.
    QList<QPair<QString, QString>> ObjectAttributes() const override {
        if (column_ != 0 || !isValid()) return {};
        const TreeSource& source = view_->Model().Src();
        QList<QPair<QString, QString>> list{
            {QStringLiteral("level"), QString::number(view_->Model().Rows().Depth(id_) + 1)},
            {QStringLiteral("posinset"), QString::number(source.Row(id_) + 1)},
            {QStringLiteral("setsize"), QString::number(source.ChildCount(source.Parent(id_)))},
        };
        if (state().active) list.append({QStringLiteral("current"), QStringLiteral("location")});
        return list;
    }
    QAccessibleInterface* NodeParent() const override;
    unsigned AtSpiRole() const override { return column_ == 0 ? kAtSpiRoleTreeItem : 0; }

    static inline const QString kExpand = QStringLiteral("expand");
    static inline const QString kCollapse = QStringLiteral("collapse");
    static inline const QString kSelect = QStringLiteral("select");

private:
    QPointer<TreeWidget> view_;
    Id id_;
    int column_;
};

// The tree widget as a tree: its children are the cells of the rows shown, row by row, and its
// Selection is the picked row. Cells are made when asked for, and forgotten when the rows are
// made again.
class TreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface, public AtSpiExtras {
public:
    explicit TreeAccessible(TreeWidget* view) : QAccessibleWidget(view, QAccessible::Tree) {
        QObject::connect(&view->Model(), &QAbstractItemModel::modelAboutToBeReset, &guard_, [this] { Forget(); });
    }
    ~TreeAccessible() override { Forget(); }

    // The cell of id's node in column, made once.
    TreeCellAccessible* Cell(Id id, int column) const {
        if (id == TreeSource::kRoot || column < 0 || column >= columnCount()) return nullptr;
        const auto key = std::make_pair(id, column);
        const auto it = cells_.find(key);
        if (it != cells_.end())
            if (auto* cell = static_cast<TreeCellAccessible*>(QAccessible::accessibleInterface(it->second)))
                return cell;
        auto* cell = new TreeCellAccessible(View(), id, column);
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        if (cells_.size() > kCellsKept && !pruning_) {
            // Later, from the event loop: no call of a tool's is under way then.
            pruning_ = true;
            QTimer::singleShot(0, &guard_, [this] { Prune(); });
        }
        return cell;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    int childCount() const override {
        return static_cast<int>(std::min<std::int64_t>(std::int64_t{rowCount()} * columnCount(), INT_MAX));
    }
    QAccessibleInterface* child(int index) const override {
        const int columns = columnCount();
        if (index < 0 || index >= childCount()) return nullptr;
        return cellAt(index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const TreeCellAccessible*>(child);
        const QModelIndex index = cell ? cell->Index() : QModelIndex();
        return index.isValid() ? index.row() * columnCount() + index.column() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = View()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = View()->indexAt(at);
        return index.isValid() ? Cell(RowsModel::IdOf(index), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = View()->currentIndex();
        return View()->hasFocus() && current.isValid() ? Cell(RowsModel::IdOf(current), 0) : nullptr;
    }

    // --- the rows as a table ----------------------------------------------------------------------
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        const QModelIndex index = View()->Model().index(row, column, {});
        return index.isValid() ? Cell(RowsModel::IdOf(index), column) : nullptr;
    }
    int columnCount() const override { return View()->Model().columnCount({}); }
    int rowCount() const override { return View()->Model().rowCount({}); }
    QString columnDescription(int column) const override {
        return View()->Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    QString rowDescription(int) const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex& index : View()->selectionModel()->selectedRows()) rows << index.row();
        return rows;
    }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows())
            for (int column = 0; column < columnCount(); ++column) cells << cellAt(row, column);
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool isColumnSelected(int) const override { return false; }
    bool selectRow(int row) override {
        const QModelIndex index = View()->Model().index(row, 0, {});
        View()->Pick(index);
        return index.isValid();
    }
    bool unselectRow(int row) override { return isRowSelected(row) && ClearSelection(); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}  // cells follow their nodes

    // --- Selection: the picked row's tree item ----------------------------------------------------
    bool OffersSelection() const override { return true; }
    QList<QAccessibleInterface*> SelectedChildren() const override {
        QList<QAccessibleInterface*> items;
        for (int row : selectedRows()) items << cellAt(row, 0);
        return items;
    }
    bool SetChildSelected(int index, bool selected) override {
        if (index < 0 || index >= childCount()) return false;
        const int row = index / columnCount();
        return selected ? selectRow(row) : unselectRow(row);
    }
    bool ClearSelection() override {
        View()->selectionModel()->clearSelection();
        return true;
    }

private:
    // A tool walking a million rows leaves no million cells: past this many, those of rows out of
    // sight go (but the current, selected and marked rows' cells).
    static constexpr std::size_t kCellsKept = 10000;

    TreeWidget* View() const { return static_cast<TreeWidget*>(widget()); }
    void Forget() {
        for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }
    void Prune() const {
        pruning_ = false;
        const TreeView* view = ViewOf(View());
        const Id current = RowsModel::IdOf(View()->currentIndex());
        for (auto it = cells_.begin(); it != cells_.end();) {
            const Id node = it->first.first;
            auto* cell = static_cast<TreeCellAccessible*>(QAccessible::accessibleInterface(it->second));
            const bool kept =
                cell && (node == current || (view && (node == view->SelectedId() || node == view->MarkedId())) ||
                         (cell->Index().isValid() && !cell->state().offscreen));
            if (kept) {
                ++it;
                continue;
            }
            if (cell) QAccessible::deleteAccessibleInterface(it->second);
            it = cells_.erase(it);
        }
    }

    mutable std::map<std::pair<Id, int>, QAccessible::Id> cells_;
    mutable bool pruning_ = false;
    QObject guard_;  // the context of the connections and calls to come: they end with this
};

QAccessibleInterface* TreeCellAccessible::NodeParent() const {
    if (column_ != 0 || !isValid()) return nullptr;
    const Id parent = view_->Model().Src().Parent(id_);
    auto* tree = dynamic_cast<TreeAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
    return tree && parent != TreeSource::kRoot ? tree->Cell(parent, 0) : nullptr;
}

// The cell of index's node in column 0, when assistive tools are listening.
TreeCellAccessible* ItemCell(TreeWidget* view, Id id) {
    if (!QAccessible::isActive() || id == TreeSource::kRoot) return nullptr;
    auto* tree = dynamic_cast<TreeAccessible*>(QAccessible::queryAccessibleInterface(view));
    return tree ? tree->Cell(id, 0) : nullptr;
}

void TreeWidget::TellRow(const QModelIndex& index, QAccessible::Event what) {
    TreeCellAccessible* cell = index.isValid() ? ItemCell(this, RowsModel::IdOf(index)) : nullptr;
    if (!cell) return;
    QAccessibleEvent e(cell, what);
    QAccessible::updateAccessibility(&e);
}

// Column 0 of a row: the tree's lines and +/- box left of the label; the marked node's row in a
// light frame, apart from the selection's colour.
class TreeDelegate : public QStyledItemDelegate {
public:
    TreeDelegate(TreeView& view, TreeWidget& tree) : QStyledItemDelegate(&tree), view_(&view), tree_(tree) {}
    void Detach() { view_ = nullptr; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TreeView* view_;
    TreeWidget& tree_;
};

void TreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    opt.state &= ~QStyle::State_HasFocus;  // the widget frames the whole row
    if (index.column() == 0) {
        const int indent = tree_.Indentation(RowsModel::IdOf(index));
        tree_.DrawBranches(painter, QRect(opt.rect.left(), opt.rect.top(), indent, opt.rect.height()), index);
        opt.rect.setLeft(opt.rect.left() + indent);
    }
    QStyledItemDelegate::paint(painter, opt, index);
    if (!view_ || RowsModel::IdOf(index) != view_->MarkedId()) return;
    painter->save();
    painter->setPen(QColor(0x66, 0x99, 0xCC));
    const QRect r = opt.rect.adjusted(0, 0, -1, -1);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (index.column() == 0) painter->drawLine(r.topLeft(), r.bottomLeft());
    if (index.column() == index.model()->columnCount({}) - 1) painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize TreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == 0) size.rwidth() += tree_.Indentation(RowsModel::IdOf(index));
    return size;
}

// The filter box: its edits go to the view; Esc and the clear button clear it. The button
// shows while there is text, at once: Qt's own fades in and out over 160 ms, so the window
// would go on changing that long after each filter and each Esc.
class FilterBox : public Reporting<QLineEdit> {
public:
    explicit FilterBox(QWidget* parent) : Reporting<QLineEdit>(parent) {
        clear_ = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this), TrailingPosition);
        clear_->setVisible(false);
        QObject::connect(this, &QLineEdit::textChanged, clear_,
                         [this](const QString& t) { clear_->setVisible(!t.isEmpty()); });
        QObject::connect(clear_, &QAction::triggered, this, [this] { ClearByUser(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && !text().isEmpty()) {
            ClearByUser();
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    void ClearByUser() {
        if (text().isEmpty()) return;
        clear();
        if (TreeView* view = ViewOf(this)) view->NativeFilterEdited({});
    }
    QAction* clear_;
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
        filter_->hide();
        layout->addWidget(filter_);
        model_ = new RowsModel(owner);
        tree_ = new TreeWidget(outer, *model_);
        model_->setParent(tree_);
        layout->addWidget(tree_);
        model_->SetFont(tree_->font());
        delegate_ = new TreeDelegate(owner, *tree_);
        tree_->setItemDelegate(delegate_);
        QHeaderView* header = tree_->horizontalHeader();
        header->hide();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // The classic style draws the dotted lines and the +/- buttons of the tree control.
        if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
            classic->setParent(tree_);
            tree_->setStyle(classic);
        }
        ApplyStyle();
        tree_->userToggled = [this](Id id, bool open) { SetOpen(id, open, true); };
        tree_->resized = [this] { FitLabels(); };
        tree_->userOpenedAll = [this](Id id) {
            std::vector<Id> opened;
            {
                const QuietScope quiet(this);
                model_->OpenAll(id, kOpenAllBound, [&](Id node) { opened.push_back(node); });
            }
            for (Id node : opened) view_.NativeExpanded(view_.ItemOf(node), true);
            SyncSelection();
            FitLabels();
        };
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
        // Once the user sets the labels' width, it stays.
        QObject::connect(header, &QHeaderView::sectionResized, &guard_, [this](int section, int, int) {
            if (section == 0 && columnsShown_ && !fitting_) labelsSized_ = true;
        });
        QObject::connect(tree_, &QAbstractItemView::activated, &guard_,
                         [this](const QModelIndex& index) { view_.NativeActivated(tree_->ItemAt(index)); });
        QObject::connect(filter_, &QLineEdit::textEdited, &guard_,
                         [this](const QString& text) { view_.NativeFilterEdited(text.toStdString()); });
    }

    // The widgets outlive this native for a moment (Qt deletes them later): from here on they
    // show nothing and report nothing.
    ~TreeNative() override {
        const QuietScope quiet(this);
        tree_->userToggled = nullptr;
        tree_->userOpenedAll = nullptr;
        tree_->resized = nullptr;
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
        // A new view of the same nodes shows them as they were: open, selected and marked.
        model_->EndReset();
        Select(view_.SelectedId());
        if (view_.MarkedId() != TreeSource::kRoot) TreeEnsureVisible(view_.MarkedId());
        FitLabels();
    }
    void TreeAboutToInsert(std::uint64_t parent, std::uint32_t) override {
        const QuietScope quiet(this);
        inserting_ = parent;
        model_->BeginInsert(parent);
    }
    void TreeInserted() override {
        const QuietScope quiet(this);
        model_->EndInsert(inserting_);
    }
    void TreeSelect(std::uint64_t id) override {
        const QuietScope quiet(this);
        Select(id);
    }
    void TreeExpand(std::uint64_t id, bool expand) override { SetOpen(id, expand, false); }
    void TreeMark(std::uint64_t previous, std::uint64_t id) override {
        model_->Refresh(previous);
        model_->Refresh(id);
        TreeEnsureVisible(id);
        if (previous != id) {
            NotifyAtSpiState(ItemCell(tree_, previous), QStringLiteral("active"), false);
            NotifyAtSpiState(ItemCell(tree_, id), QStringLiteral("active"), true);
        }
    }
    void TreeEnsureVisible(std::uint64_t id) override {
        const QModelIndex index = model_->IndexOf(id);
        if (index.isValid()) tree_->scrollTo(index);
    }
    bool TreeItemRect(std::uint64_t id, Rect& rect) const override {
        const QModelIndex index = model_->IndexOf(id);
        if (!index.isValid()) return false;
        QWidget* viewport = tree_->viewport();
        const QRect shown = tree_->visualRect(index).intersected(viewport->rect());
        if (shown.isEmpty()) return false;
        const QPoint at = viewport->mapTo(Container(), shown.topLeft());
        rect = {at.x(), at.y(), at.x() + shown.width(), at.y() + shown.height()};
        return true;
    }
    void TreeOptionsChanged() override {
        const QuietScope quiet(this);
        const bool columns = view_.HasColumns();
        QHeaderView* header = tree_->horizontalHeader();
        if (model_->columnCount({}) != header->count()) {
            model_->ColumnsChanged();
            Select(view_.SelectedId());
        }
        header->setHidden(!columns);
        if (columns) {
            // The labels keep a width the user may change; the values take the rest.
            fitting_ = true;
            header->setSectionResizeMode(QHeaderView::Interactive);
            header->setStretchLastSection(true);
            header->setMinimumSectionSize(40);
            fitting_ = false;
            columnsShown_ = true;
            FitLabels();
        }
        filter_->setVisible(view_.HasFilterBox());
        filter_->setPlaceholderText(QString::fromStdString(view_.FilterCue()));
        filter_->setAccessibleName(QString::fromStdString(view_.FilterCue()));
        const QString text = QString::fromStdString(view_.GetFilterText());
        if (filter_->text() != text) filter_->setText(text);
    }

private:
    // * shows at most this many rows below the current node.
    static constexpr std::uint64_t kOpenAllBound = 100000;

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
    // The widget shows the view's selected node selected while it is shown, and nothing selected
    // while a closed ancestor hides it: rows removed from under the selection take it away
    // from the widget, not from the view, and it comes back with them.
    void SyncSelection() {
        const QModelIndex wanted = model_->IndexOf(view_.SelectedId());
        const QModelIndexList rows = tree_->selectionModel()->selectedRows();
        if (wanted.isValid() ? rows.size() == 1 && rows.front().row() == wanted.row() : rows.isEmpty()) return;
        const QuietScope quiet(this);
        if (wanted.isValid())
            tree_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            tree_->selectionModel()->clearSelection();
    }
    void SetOpen(Id id, bool open, bool byUser) {
        {
            const QuietScope quiet(this);
            const Id current = RowsModel::IdOf(tree_->currentIndex());
            if (!model_->SetOpen(id, open)) return;
            NotifyAtSpiState(ItemCell(tree_, id), QStringLiteral("expanded"), open);
            // The current row hidden by closing an ancestor: the ancestor is current, as the
            // keys go on from there.
            if (!open && current != TreeSource::kRoot && model_->Rows().RowOf(current) < 0)
                tree_->selectionModel()->setCurrentIndex(model_->IndexOf(id), QItemSelectionModel::NoUpdate);
        }
        SyncSelection();
        if (open) FitLabels();
        if (byUser && !quiet_) view_.NativeExpanded(view_.ItemOf(id), open);
    }
    // The labels' column as wide as the labels in sight need, leaving the values a third of the
    // pane; at the start, as nodes open and as the pane changes width, until the user sizes it.
    void FitLabels() {
        if (!view_.HasColumns() || labelsSized_) return;
        const int room = tree_->viewport()->width() * 2 / 3;
        const int wanted = std::max(tree_->LabelsWidth(), 120);
        fitting_ = true;
        tree_->horizontalHeader()->resizeSection(0, std::min(wanted, std::max(room, 120)));
        fitting_ = false;
    }
    void ApplyStyle() {
        const std::uint32_t style = owner_->GetStyle();
        tree_->SetRootDecorated(style & TVS_LINESATROOT);
        tree_->setFrameShape((owner_->GetExStyle() & WS_EX_CLIENTEDGE) || (style & WS_BORDER) ? QFrame::StyledPanel
                                                                                               : QFrame::NoFrame);
    }

    QObject guard_;  // the context of the connections to the widgets: they end with this native
    TreeView& view_;
    FilterBox* filter_;
    TreeWidget* tree_;
    RowsModel* model_;
    TreeDelegate* delegate_;
    Id inserting_ = TreeSource::kRoot;
    bool quiet_ = false;
    bool columnsShown_ = false;
    bool labelsSized_ = false;  // by the user
    bool fitting_ = false;
};

}  // namespace

QAccessibleInterface* TreeAccessibleFor(QObject* object) {
    auto* view = dynamic_cast<TreeWidget*>(object);
    return view ? new TreeAccessible(view) : nullptr;
}

std::unique_ptr<NativeWindow> CreateTreeNative(Window& owner, const CreateStruct& cs) {
    auto* view = dynamic_cast<TreeView*>(&owner);
    if (!view) return CreateGenericNative(owner, cs);
    auto native = std::make_unique<TreeNative>(*view, new QWidget());
    native->Place(cs);
    native->Created();
    return native;
}

}  // namespace platform::qt
