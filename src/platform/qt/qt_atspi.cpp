// The AT-SPI additions: an object in front of the Qt bridge's on the accessibility bus that
// answers what AtSpiExtras offers (a role, object attributes, node-child-of, the Selection interface) and
// hands every other call to the bridge. It finds the bridge where it registers itself (the
// connection "a11y", the object tree under /org/a11y/atspi/accessible); where it does not, the
// bridge goes on alone.
#include "platform/qt/qt_atspi.h"

#include <QAccessible>

#ifdef MARROWSCOPE_HAVE_QT_DBUS

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QPointer>
#include <QTimer>

namespace platform::qt {

namespace {

const QString kConnection = QStringLiteral("a11y");
const QString kTree = QStringLiteral("/org/a11y/atspi/accessible");
const QString kPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kNull = QStringLiteral("/org/a11y/atspi/null");
const QString kAccessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
const QString kSelectionIface = QStringLiteral("org.a11y.atspi.Selection");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// AT-SPI's relation numbers.
constexpr uint kLabelFor = 1, kLabelledBy = 2, kControllerFor = 3, kControlledBy = 4, kNodeChildOf = 7;

// An object on the bus: its connection's name and path, "(so)".
struct ObjectRef {
    QString service;
    QDBusObjectPath path;
};
// One relation and its targets, "(ua(so))".
struct Relation {
    uint type = 0;
    QList<ObjectRef> targets;
};

}  // namespace

}  // namespace platform::qt

Q_DECLARE_METATYPE(platform::qt::ObjectRef)
Q_DECLARE_METATYPE(platform::qt::Relation)

namespace platform::qt {

namespace {

QDBusArgument& operator<<(QDBusArgument& a, const ObjectRef& r) {
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ObjectRef& r) {
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const Relation& r) {
    a.beginStructure();
    a << r.type << r.targets;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Relation& r) {
    a.beginStructure();
    a >> r.type >> r.targets;
    a.endStructure();
    return a;
}

QString PathOf(QAccessibleInterface* iface) {
    if (!iface || !iface->isValid()) return kNull;
    if (iface->role() == QAccessible::Application) return kRoot;
    return kPrefix + QString::number(QAccessible::uniqueId(iface));
}

ObjectRef RefOf(const QDBusConnection& c, QAccessibleInterface* iface) {
    return {c.baseService(), QDBusObjectPath(PathOf(iface))};
}

QAccessibleInterface* InterfaceAt(const QString& path) {
    if (!path.startsWith(kPrefix)) return nullptr;
    bool ok = false;
    const QAccessible::Id id = path.mid(kPrefix.size()).toUInt(&ok);
    return ok ? QAccessible::accessibleInterface(id) : nullptr;
}

// The bridge's interface list for iface, as it makes it, with Selection added.
QStringList InterfacesOf(QAccessibleInterface* iface) {
    QStringList list{kAccessibleIface};
    const QAccessible::Role role = iface->role();
    if (!iface->rect().isEmpty() || (iface->object() && iface->object()->isWidgetType()) ||
        role == QAccessible::ListItem || role == QAccessible::Cell || role == QAccessible::TreeItem ||
        role == QAccessible::Row)
        list << QStringLiteral("org.a11y.atspi.Component");
    if (iface->actionInterface() || iface->valueInterface()) list << QStringLiteral("org.a11y.atspi.Action");
    if (iface->textInterface()) list << QStringLiteral("org.a11y.atspi.Text");
    if (iface->editableTextInterface()) list << QStringLiteral("org.a11y.atspi.EditableText");
    if (iface->valueInterface()) list << QStringLiteral("org.a11y.atspi.Value");
    if (iface->tableInterface()) list << QStringLiteral("org.a11y.atspi.Table");
    list << kSelectionIface;
    return list;
}

// The bridge's relations of iface with node-child-of added.
QList<Relation> RelationsOf(const QDBusConnection& c, QAccessibleInterface* iface, AtSpiExtras& extras) {
    QList<Relation> list;
    for (const auto& [target, kind] : iface->relations()) {
        const uint type = kind == QAccessible::Label        ? kLabelledBy
                          : kind == QAccessible::Labelled   ? kLabelFor
                          : kind == QAccessible::Controller ? kControlledBy
                          : kind == QAccessible::Controlled ? kControllerFor
                                                            : 0;
        if (type) list.append({type, {RefOf(c, target)}});
    }
    if (QAccessibleInterface* parent = extras.NodeParent()) list.append({kNodeChildOf, {RefOf(c, parent)}});
    return list;
}

bool Reply(const QDBusConnection& c, const QDBusMessage& m, const QVariant& value) {
    return c.send(m.createReply(value));
}

// The Selection interface of iface; false for a call it does not know.
bool SelectionCall(const QDBusConnection& c, const QDBusMessage& m, const QString& call, QAccessibleInterface* iface,
                   AtSpiExtras& extras) {
    const QVariantList args = m.arguments();
    const int index = !args.isEmpty() && call != QLatin1String("GetNSelectedChildren") ? args.first().toInt() : 0;
    const QList<QAccessibleInterface*> selected = extras.SelectedChildren();
    if (call == QLatin1String("GetNSelectedChildren"))
        return Reply(c, m, QVariant::fromValue(QDBusVariant(static_cast<int>(selected.size()))));
    if (call == QLatin1String("GetSelectedChild")) {
        QAccessibleInterface* child = index >= 0 && index < selected.size() ? selected[index] : nullptr;
        return Reply(c, m, QVariant::fromValue(RefOf(c, child)));
    }
    if (call == QLatin1String("IsChildSelected"))
        return Reply(c, m, selected.contains(iface->child(index)) && iface->child(index));
    if (call == QLatin1String("SelectChild")) return Reply(c, m, extras.SetChildSelected(index, true));
    if (call == QLatin1String("DeselectChild")) return Reply(c, m, extras.SetChildSelected(index, false));
    if (call == QLatin1String("DeselectSelectedChild")) {
        const int child = index >= 0 && index < selected.size() ? iface->indexOfChild(selected[index]) : -1;
        return Reply(c, m, child >= 0 && extras.SetChildSelected(child, false));
    }
    if (call == QLatin1String("ClearSelection")) return Reply(c, m, extras.ClearSelection());
    if (call == QLatin1String("SelectAll")) return Reply(c, m, false);  // one node at a time
    return false;
}

// Stands in front of the bridge's object: answers what the extras add, passes on the rest.
class Additions : public QDBusVirtualObject {
public:
    explicit Additions(QDBusVirtualObject* bridge) : bridge_(bridge) {}

    QString introspect(const QString& path) const override { return bridge_ ? bridge_->introspect(path) : QString(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (Answer(m, c)) return true;
        return bridge_ && bridge_->handleMessage(m, c);
    }

private:
    bool Answer(const QDBusMessage& m, const QDBusConnection& c) {
        QAccessibleInterface* iface = InterfaceAt(m.path());
        auto* extras = dynamic_cast<AtSpiExtras*>(iface);
        if (!extras || !iface->isValid()) return false;
        QString on = m.interface();
        QString call = m.member();
        // A property is read as the call Get<name>, as the bridge reads it.
        if (on == kProperties && m.arguments().size() >= 2) {
            on = m.arguments().at(0).toString();
            call = m.member() + m.arguments().at(1).toString();
        }
        if (on == kAccessibleIface) {
            if (call == QLatin1String("GetRole") && extras->AtSpiRole()) return Reply(c, m, extras->AtSpiRole());
            if (call == QLatin1String("GetAttributes")) {
                QMap<QString, QString> attributes;
                for (const auto& [name, value] : extras->ObjectAttributes()) attributes.insert(name, value);
                return Reply(c, m, QVariant::fromValue(attributes));
            }
            if (call == QLatin1String("GetRelationSet"))
                return Reply(c, m, QVariant::fromValue(RelationsOf(c, iface, *extras)));
            if (call == QLatin1String("GetInterfaces") && extras->OffersSelection())
                return Reply(c, m, InterfacesOf(iface));
            return false;
        }
        if (on == kSelectionIface && extras->OffersSelection()) return SelectionCall(c, m, call, iface, *extras);
        return false;
    }

    QPointer<QDBusVirtualObject> bridge_;
};

// Puts the additions in front of the bridge's object; false while the bridge is not there yet.
bool PutInFront() {
    QDBusConnection c(kConnection);
    if (!c.isConnected()) return false;
    auto* bridge = qobject_cast<QDBusVirtualObject*>(c.objectRegisteredAt(kTree));
    if (!bridge) return false;
    if (dynamic_cast<Additions*>(bridge)) return true;
    static bool typesKnown = false;
    if (!typesKnown) {
        qDBusRegisterMetaType<ObjectRef>();
        qDBusRegisterMetaType<QList<ObjectRef>>();
        qDBusRegisterMetaType<Relation>();
        qDBusRegisterMetaType<QList<Relation>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        typesKnown = true;
    }
    auto* additions = new Additions(bridge);
    additions->setParent(bridge);  // ends with the bridge's object
    c.unregisterObject(kTree, QDBusConnection::UnregisterTree);
    if (c.registerVirtualObject(kTree, additions, QDBusConnection::SubPath)) return true;
    // Put back as it was.
    c.registerVirtualObject(kTree, bridge, QDBusConnection::SubPath);
    delete additions;
    return true;
}

// The bridge registers its object just after it turns active, in the same turn of the event
// loop; a few later tries cover a bridge that takes longer.
void TryPutInFront(int triesLeft) {
    if (PutInFront() || triesLeft <= 0) return;
    QTimer::singleShot(100, QCoreApplication::instance(), [triesLeft] { TryPutInFront(triesLeft - 1); });
}

void SchedulePutInFront() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { TryPutInFront(20); }, Qt::QueuedConnection);
}

class Observer : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (active) SchedulePutInFront();
    }
};

}  // namespace

void InstallAtSpiAdditions() {
    static Observer* observer = nullptr;
    if (observer || !QCoreApplication::instance()) return;
    observer = new Observer;
    QAccessible::installActivationObserver(observer);
    if (QAccessible::isActive()) SchedulePutInFront();
}

void NotifyAtSpiState(QAccessibleInterface* iface, const QString& state, bool on) {
    if (!iface || !QAccessible::isActive()) return;
    QDBusConnection c(kConnection);
    if (!c.isConnected()) return;
    const QString path = PathOf(iface);
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    const ObjectRef self{c.baseService(), QDBusObjectPath(path)};
    const ObjectRef root{c.baseService(), QDBusObjectPath(kRoot)};
    signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(self)))
           << QVariant::fromValue(root);
    c.send(signal);
}

}  // namespace platform::qt

#else  // without Qt D-Bus: the bridge, if any, goes on alone

namespace platform::qt {
void InstallAtSpiAdditions() {}
void NotifyAtSpiState(QAccessibleInterface*, const QString&, bool) {}
}  // namespace platform::qt

#endif
