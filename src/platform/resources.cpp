#include "resources.h"

namespace platform {

namespace {
const ResourceTable* g_table = nullptr;

const ResourceTable& EmptyTable() {
    static const ResourceTable empty;
    return empty;
}
}  // namespace

void SetResources(const ResourceTable* table) { g_table = table; }

const ResourceTable& Resources() { return g_table ? *g_table : EmptyTable(); }

std::string LoadString(unsigned id) {
    const auto& strings = Resources().strings;
    auto it = strings.find(id);
    return it == strings.end() ? std::string() : it->second;
}

const MenuData* FindMenu(unsigned id) {
    const auto& menus = Resources().menus;
    auto it = menus.find(id);
    return it == menus.end() ? nullptr : &it->second;
}

const std::vector<AccelData>* FindAccelerators(unsigned id) {
    const auto& tables = Resources().accelerators;
    auto it = tables.find(id);
    return it == tables.end() ? nullptr : &it->second;
}

const DialogData* FindDialog(unsigned id) {
    const auto& dialogs = Resources().dialogs;
    auto it = dialogs.find(id);
    return it == dialogs.end() ? nullptr : &it->second;
}

const IconData* FindIcon(unsigned id) {
    const auto& icons = Resources().icons;
    auto it = icons.find(id);
    return it == icons.end() ? nullptr : &it->second;
}

}  // namespace platform
