#include "resources.h"

namespace platform {

namespace {
const ResourceTable* g_table = nullptr;

const ResourceTable& EmptyTable() {
    static const ResourceTable empty;
    return empty;
}

// The entry for id in one of the table's maps, nullptr when absent.
template <class Map>
const typename Map::mapped_type* Find(const Map& map, unsigned id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}
}  // namespace

void SetResources(const ResourceTable* table) { g_table = table; }

const ResourceTable& Resources() { return g_table ? *g_table : EmptyTable(); }

std::string LoadString(unsigned id) {
    const std::string* text = Find(Resources().strings, id);
    return text ? *text : std::string();
}

const MenuData* FindMenu(unsigned id) { return Find(Resources().menus, id); }

const std::vector<AccelData>* FindAccelerators(unsigned id) { return Find(Resources().accelerators, id); }

const DialogData* FindDialog(unsigned id) { return Find(Resources().dialogs, id); }

const IconData* FindIcon(unsigned id) { return Find(Resources().icons, id); }

}  // namespace platform
