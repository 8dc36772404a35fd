// The structure tree's widget as a test drives it: the rows it shows, each a node of the tree
// (its index's internal id), and nodes opened and closed as a user does, by their +/- box.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

#include "platform/controls.h"

namespace testing_support {

class ShownTree {
public:
    using Id = platform::TreeSource::Id;
    ShownTree() = default;
    // The tree widget (pane or inside it), showing view's nodes.
    ShownTree(QWidget* pane, const platform::TreeView* view) : widget_(qobject_cast<QTableView*>(pane)), view_(view) {
        if (!widget_ && pane) widget_ = pane->findChild<QTableView*>();
    }

    QTableView* operator->() const { return widget_; }
    operator QTableView*() const { return widget_; }
    QTableView* Widget() const { return widget_; }
    QAbstractItemModel* Model() const { return widget_->model(); }
    const platform::TreeSource& Source() const { return view_->Shown(); }
    int Rows() const { return Model()->rowCount(); }

    static Id IdOf(const QModelIndex& index) {
        return index.isValid() ? index.internalId() : platform::TreeSource::kRoot;
    }
    // The row showing id, in column; invalid when id is not shown.
    QModelIndex Index(Id id, int column = 0) const {
        for (int row = 0; row < Rows(); ++row) {
            const QModelIndex index = Model()->index(row, column);
            if (IdOf(index) == id) return index;
        }
        return {};
    }
    QModelIndex Row(int row, int column = 0) const { return Model()->index(row, column); }
    int Depth(const QModelIndex& index) const {
        int depth = 0;
        for (Id at = Source().Parent(IdOf(index)); at != platform::TreeSource::kRoot; at = Source().Parent(at)) ++depth;
        return depth;
    }
    // Open: the row below shows its first child.
    bool IsExpanded(const QModelIndex& index) const {
        const QModelIndex below = Row(index.row() + 1);
        return index.isValid() && below.isValid() && Source().Parent(IdOf(below)) == IdOf(index);
    }
    // The top-level rows.
    std::vector<QModelIndex> Tops() const {
        std::vector<QModelIndex> tops;
        for (int row = 0; row < Rows(); ++row)
            if (Source().Parent(IdOf(Row(row))) == platform::TreeSource::kRoot) tops.push_back(Row(row));
        return tops;
    }
    // The rows shown, each its label after two spaces a level.
    QStringList Outline() const {
        QStringList lines;
        for (int row = 0; row < Rows(); ++row) lines << QString(2 * Depth(Row(row)), ' ') + Row(row).data().toString();
        return lines;
    }
    // The row reached by labels from the top level down, through open nodes; invalid when not shown.
    QModelIndex Find(const std::vector<std::string>& labels) const {
        int row = 0;
        QModelIndex found;
        for (std::size_t level = 0; level < labels.size(); ++level, row = found.row() + 1) {
            found = QModelIndex();
            for (; row < Rows(); ++row) {
                const int depth = Depth(Row(row));
                if (depth < static_cast<int>(level)) return {};
                if (depth == static_cast<int>(level) &&
                    Row(row).data().toString() == QString::fromStdString(labels[level])) {
                    found = Row(row);
                    break;
                }
            }
            if (!found.isValid()) return {};
        }
        return found;
    }

    // A click on the +/- box left of the row's label, scrolled into view first.
    void ClickBox(const QModelIndex& index) const {
        widget_->scrollTo(index);
        const QRect rect = widget_->visualRect(index);
        const int indent = widget_->style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, widget_);
        QTest::mouseClick(widget_->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() - indent / 2, rect.center().y()));
    }
    void Expand(const QModelIndex& index) const {
        if (!IsExpanded(index)) ClickBox(index);
    }
    void Collapse(const QModelIndex& index) const {
        if (IsExpanded(index)) ClickBox(index);
    }
    // Opens the ancestors of id by their boxes, top down; the row of id.
    QModelIndex Reveal(Id id, int column = 0) const {
        std::vector<Id> path;
        for (Id at = Source().Parent(id); at != platform::TreeSource::kRoot; at = Source().Parent(at))
            path.insert(path.begin(), at);
        for (Id at : path) Expand(Index(at));
        return Index(id, column);
    }
    // A click on the middle of the row's label, scrolled into view first.
    void Click(const QModelIndex& index) const {
        widget_->scrollTo(index);
        QTest::mouseClick(widget_->viewport(), Qt::LeftButton, Qt::NoModifier, widget_->visualRect(index).center());
    }

    // A double-click on the row's label as a mouse makes one: a press and a release first.
    void DoubleClick(const QModelIndex& index) const {
        Click(index);
        QTest::mouseDClick(widget_->viewport(), Qt::LeftButton, Qt::NoModifier, widget_->visualRect(index).center());
    }

private:
    QTableView* widget_ = nullptr;
    const platform::TreeView* view_ = nullptr;
};

}  // namespace testing_support
