// What assistive tools read over AT-SPI beyond what the Qt bridge of this system carries (Qt
// before 6.7 has no AT-SPI Selection, before 6.8 no object attributes, and maps four kinds of
// relation only): an accessible of ours offers them by deriving from AtSpiExtras. The bridge
// still answers every other call.
#pragma once

#include <QAccessibleInterface>
#include <QList>
#include <QPair>
#include <QString>

namespace platform::qt {

// AT-SPI's role number of a tree item (the bridge reports Qt's tree items as table cells).
constexpr unsigned kAtSpiRoleTreeItem = 91;

class AtSpiExtras {
public:
    virtual ~AtSpiExtras() = default;
    // The AT-SPI role, where the bridge's for role() is not the one; 0 keeps the bridge's.
    virtual unsigned AtSpiRole() const { return 0; }
    // Object attributes, as ARIA names them ("level", "posinset", "setsize", "current").
    virtual QList<QPair<QString, QString>> ObjectAttributes() const { return {}; }
    // The tree node this one is a child of (the node-child-of relation); nullptr for none.
    virtual QAccessibleInterface* NodeParent() const { return nullptr; }
    // The Selection interface over the children, when OffersSelection: the selected children,
    // and selecting or deselecting child index (false when that cannot be done).
    virtual bool OffersSelection() const { return false; }
    virtual QList<QAccessibleInterface*> SelectedChildren() const { return {}; }
    virtual bool SetChildSelected(int /*index*/, bool /*selected*/) { return false; }
    virtual bool ClearSelection() { return false; }
};

// Puts the additions in front of the bridge once it is on the accessibility bus (now or when
// assistive tools turn up); once is enough.
void InstallAtSpiAdditions();
// Tells listening tools that a state of iface changed where the bridge would not tell them
// ("expanded", "active"); nothing while no tool listens.
void NotifyAtSpiState(QAccessibleInterface* iface, const QString& state, bool on);

}  // namespace platform::qt
