/*
 * Runs one clipboard opening at a time on top of the backend's store. OpenClipboard starts a fresh
 * session; reads copy formats from the store into it, while EmptyClipboard switches it to
 * collecting blocks, which CloseClipboard hands to the backend in a single call. Blocks returned
 * by GetClipboardData belong to the session, so they last no longer than the next EmptyClipboard
 * or CloseClipboard.
 */
#include "clipboard.h"

#include <map>
#include <new>

#include "native.h"
#include "types.h"

namespace platform {

namespace {

// One opening of the clipboard, from OpenClipboard to CloseClipboard.
struct Session {
    bool open = false;
    Window* opener = nullptr;
    bool emptied = false;  // EmptyClipboard ran: the store is replaced at close
    std::map<unsigned, std::unique_ptr<GlobalMemory>> pending;  // set since EmptyClipboard
    std::map<unsigned, std::unique_ptr<GlobalMemory>> fetched;  // read from the store
};

Session& Current() {
    static Session session;
    return session;
}

struct Registry {
    std::map<std::string, unsigned> ids;  // by lower-case name
    std::map<unsigned, std::string> names;
    unsigned next = 0xC000;
};

Registry& Formats() {
    static Registry registry;
    return registry;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Only the last byte counts: "ab" gains a zero, "ab\0" stays as it is, and an empty vector becomes
// a single zero.
void EndWithZero(std::vector<unsigned char>& bytes) {
    if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
}

}  // namespace

std::unique_ptr<GlobalMemory> GlobalMemory::Alloc(unsigned, std::size_t size) {
    if (HasBackend() && GetBackend().GlobalAllocFails(size)) return nullptr;
    try {
        // The block is zero-filled whatever the flags say. A size above the vector's maximum
        // throws length_error instead of bad_alloc, so both are turned into nullptr.
        return std::make_unique<GlobalMemory>(std::vector<unsigned char>(size, 0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

unsigned char* GlobalMemory::Lock() { return bytes_.empty() ? nullptr : bytes_.data(); }

unsigned RegisterClipboardFormat(const std::string& name) {
    if (name.empty()) return 0;
    Registry& r = Formats();
    const std::string key = Lower(name);
    auto it = r.ids.find(key);
    if (it != r.ids.end()) return it->second;
    const unsigned id = r.next++;
    r.ids.emplace(key, id);
    // The first spelling is the one kept: registering "Abc" and then "ABC" gives one number, whose
    // name stays "Abc".
    r.names.emplace(id, name);
    return id;
}

std::string GetClipboardFormatName(unsigned format) {
    const Registry& r = Formats();
    auto it = r.names.find(format);
    return it == r.names.end() ? std::string() : it->second;
}

bool OpenClipboard(Window* owner) {
    Session& s = Current();
    // Opening again from the same window keeps the session and its pending blocks. Openings are
    // not counted, so one CloseClipboard ends them all.
    if (s.open) return s.opener == owner;
    if (!HasBackend() || GetBackend().ClipboardBusy()) return false;
    s = Session{};
    s.open = true;
    s.opener = owner;
    return true;
}

bool EmptyClipboard() {
    Session& s = Current();
    if (!s.open) return false;
    s.emptied = true;
    s.pending.clear();
    s.fetched.clear();
    return true;
}

bool IsClipboardFormatAvailable(unsigned format) {
    const Session& s = Current();
    if (s.open && s.emptied) return s.pending.count(format) != 0;
    return HasBackend() && GetBackend().ClipboardHas(format);
}

const GlobalMemory* GetClipboardData(unsigned format) {
    Session& s = Current();
    if (!s.open) return nullptr;
    if (s.emptied) {
        auto it = s.pending.find(format);
        return it == s.pending.end() ? nullptr : it->second.get();
    }
    auto it = s.fetched.find(format);
    if (it != s.fetched.end()) return it->second.get();
    if (!GetBackend().ClipboardHas(format)) return nullptr;
    std::vector<unsigned char> bytes = GetBackend().ClipboardGet(format);
    if (format == CF_TEXT) EndWithZero(bytes);
    auto block = std::make_unique<GlobalMemory>(std::move(bytes));
    const GlobalMemory* raw = block.get();
    // Moving the unique_ptr into the map leaves the block at its address, so raw stays good and a
    // second read returns the same block.
    s.fetched.emplace(format, std::move(block));
    return raw;
}

bool SetClipboardData(unsigned format, std::unique_ptr<GlobalMemory> block) {
    Session& s = Current();
    if (!s.open || !s.emptied || !s.opener || !block || format == 0) return false;
    s.pending[format] = std::move(block);
    return true;
}

bool CloseClipboard() {
    Session& s = Current();
    if (!s.open) return false;
    if (s.emptied && HasBackend()) {
        std::map<unsigned, std::vector<unsigned char>> formats;
        for (auto& [format, block] : s.pending) {
            std::vector<unsigned char> bytes = block->TakeBytes();
            if (format == CF_TEXT) EndWithZero(bytes);
            formats.emplace(format, std::move(bytes));
        }
        s.pending.clear();
        // This runs even when nothing was set after EmptyClipboard; the empty map then clears the
        // store.
        GetBackend().ClipboardPut(std::move(formats));
    }
    s = Session{};
    return true;
}

void ResetClipboardSession() { Current() = Session{}; }

}  // namespace platform
