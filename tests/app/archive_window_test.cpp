// The window over an archive: what it does for an object, across the members' own trees, and
// a thin archive's member files looked at (never read) and opened on request.
#include "app_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/file.h"
#include "tree/structure_model.h"
#include "tree/tree_query.h"

namespace {

using Id = platform::TreeSource::Id;
const std::string kArchives = std::string(MARROWSCOPE_GENERATED_FIXTURES) + "/archives";

class ArchiveWindowTest : public AppTest {
protected:
    // A copy of a fixture archive (or of a member file beside it) in the test's folder.
    std::string Copy(const std::string& name) {
        const std::string p = dir_.Path(name);
        std::filesystem::copy_file(kArchives + "/" + name, p, std::filesystem::copy_options::skip_existing);
        return p;
    }
    static const StructureModel& ModelOf(const CLeftView& tree) {
        return *std::dynamic_pointer_cast<const StructureModel>(tree.Source());
    }
    // The node reached by following labels from the top level; kRoot for none.
    static Id Find(const StructureModel& m, const std::vector<std::string>& path) {
        Id node = platform::TreeSource::kRoot;
        for (const std::string& label : path) {
            Id found = platform::TreeSource::kRoot;
            for (std::uint32_t row = 0, n = m.ChildCount(node); row < n && !found; ++row)
                if (m.Label(m.Child(node, row)) == label) found = m.Child(node, row);
            if (!found) return platform::TreeSource::kRoot;
            node = found;
        }
        return node;
    }
};

// Every node of every fixture archive has its row, and picking it selects its bytes; every byte's
// node is marked with the caret, its way from the top opened, and named by the tooltip; every
// link is followed to its target: inside a member's tree, and from a linker member to a member.
TEST_F(ArchiveWindowTest, EveryNodeByteAndLinkOfEveryFixtureArchive) {
    CMainFrame& frame = Start();
    std::ifstream list(kArchives + "/archives.list");
    int archives = 0;
    for (std::string name; std::getline(list, name); ++archives) {
        SCOPED_TRACE(name);
        OpenThroughDialog(frame, Copy(name));
        CLeftView& tree = *frame.GetLeftView();
        CHexEditor& editor = *frame.GetHexEditor();
        const StructureModel& m = ModelOf(tree);
        ASSERT_TRUE(m.IsArchive());
        int faults = 0, inMembers = 0, memberLinks = 0, nodes = 0, links = 0;
        // The first few faults are told; all are counted.
        const auto fault = [&](const std::string& what) {
            if (++faults <= 5) ADD_FAILURE() << what;
        };
        m.Walk([&](Id id, int) {
            platform::TreeItem item = tree.ItemOf(id);
            if (!item) return fault("no row for " + NodePath(m, id));
            inMembers += StructureModel::KindOf(id) == NodeKind::InMember;
            // A pick repaints the hex pane: one node in eight is picked, one link in four followed.
            if (nodes++ % 8 == 0) {
                tree.SelectItem(item);
                const platform::ByteRange r = m.Range(id);
                if (editor.m_nSelStart != static_cast<int>(r.first) || editor.m_nSelEnd != static_cast<int>(r.End()))
                    fault("picking " + NodePath(m, id) + " selects other bytes");
            }
            const Id target = m.LinkTarget(id);
            if (target == platform::TreeSource::kRoot || links++ % 4 != 0) return;
            memberLinks += StructureModel::KindOf(target) == NodeKind::Member;
            if (!tree.FollowLink(item) || tree.SelectedId() != target)
                fault("the link of " + NodePath(m, id) + " is not followed");
        });
        // A thin archive's members are files outside; the others' trees are below them.
        EXPECT_EQ(inMembers > 0, name.find("thin") == std::string::npos);
        if (name == "msvc.lib") {
            EXPECT_GT(memberLinks, 0);  // the symbol map's
        }
        for (int offset = 0; offset < editor.m_nDataSize; ++offset) {
            const Id id = tree.NodeAt(static_cast<std::uint32_t>(offset));
            const platform::ByteRange r = m.Range(id);
            if (id == platform::TreeSource::kRoot || offset < static_cast<int>(r.first) ||
                offset >= static_cast<int>(r.End())) {
                fault("no node holds byte " + std::to_string(offset));
                continue;
            }
            tree.MarkNodeAt(static_cast<std::uint32_t>(offset));
            if (tree.MarkedId() != id) fault("byte " + std::to_string(offset) + " is not marked");
            const std::string hover = frame.m_navigation.Index().HoverText(static_cast<std::uint32_t>(offset));
            if (hover.substr(0, hover.find('\n')) != NodePath(m, id))
                fault("the tooltip of byte " + std::to_string(offset) + " is " + hover);
        }
        EXPECT_EQ(faults, 0);
    }
    EXPECT_GE(archives, 10);
}

// Records every file opened.
class OpenedFiles : public platform::FileCalls {
public:
    int Open(const char* path, int flags) override {
        opened.emplace_back(path);
        return FileCalls::Open(path, flags);
    }
    std::vector<std::string> opened;
};

// A thin archive made by llvm-ar rcsT: each member file's node says whether the file is there
// and of the header's Size, from a look at it and not a read; 打开成员文件 opens it in the window
// as 文件 > 打开 would, and is greyed on every other node.
TEST_F(ArchiveWindowTest, ThinMemberFilesAreLookedAtAndOpenedOnRequest) {
    CMainFrame& frame = Start();
    const std::string archive = Copy("thin.a");
    Copy("sample.obj");
    Copy("comdat_x64.obj");
    std::ofstream(dir_.Path("comdat_x64.obj"), std::ios::binary | std::ios::app) << "grown";
    std::filesystem::create_directory(dir_.Path("a_member_with_a_long_name.obj"));
    // tiny.obj is not there.
    const auto comdatSize = std::filesystem::file_size(kArchives + "/comdat_x64.obj");
    const auto sampleSize = std::filesystem::file_size(kArchives + "/sample.obj");

    OpenedFiles calls;
    std::vector<std::string> values;
    {
        const platform::ScopedFileCalls scoped(calls);
        OpenThroughDialog(frame, archive);
        CLeftView& tree = *frame.GetLeftView();
        const StructureModel& m = ModelOf(tree);
        for (const char* member : {"sample.obj", "tiny.obj", "a_member_with_a_long_name.obj", "comdat_x64.obj"}) {
            const Id file = Find(m, {"Members", member, "Member File"});
            ASSERT_NE(file, platform::TreeSource::kRoot) << member;
            EXPECT_EQ(tree.MemberFilePath(file), dir_.Path(member));
            values.push_back(tree.GetItemValue(tree.ItemOf(file)));
        }
        // The filter shows the same.
        tree.SetFilterText("Member File");
        platform::headless::RunPosted();
        const Id first = Find(m, {"Members", "sample.obj", "Member File"});
        EXPECT_EQ(tree.GetItemValue(tree.ItemOf(first)), values[0]);
        tree.SetFilterText({});
        EXPECT_EQ(tree.GetItemValue(tree.ItemOf(first)), values[0]);
    }
    EXPECT_EQ(calls.opened, std::vector<std::string>{archive});
    EXPECT_EQ(
        values,
        (std::vector<std::string>{
            "sample.obj，" + std::to_string(sampleSize) + " 字节；文件存在，大小与 Size 相符",
            "tiny.obj，" + std::to_string(std::filesystem::file_size(kArchives + "/tiny.obj")) + " 字节；文件不存在",
            "a_member_with_a_long_name.obj，" + std::to_string(std::filesystem::file_size(kArchives + "/tiny.obj")) +
                " 字节；不是普通文件",
            "comdat_x64.obj，" + std::to_string(comdatSize) + " 字节；文件存在，但有 " +
                std::to_string(comdatSize + 5) + " 字节，与 Size 不符",
        }));

    // The menu item, greyed but on a member file.
    CLeftView& tree = *frame.GetLeftView();
    const StructureModel& m = ModelOf(tree);
    const auto menuState = [&](Id node) {
        platform::headless::AnswerPopupMenu(0);
        tree.NativeContextMenu(tree.ItemOf(node), {300, 200});
        platform::headless::RunPosted();
        const std::vector<platform::MenuItemData>& items = platform::headless::Records().popups.back().menu.items;
        EXPECT_EQ(items.size(), 4u);
        EXPECT_EQ(items.back().text, "打开成员文件");
        return items.back().enabled;
    };
    EXPECT_FALSE(menuState(Find(m, {"Members", "sample.obj"})));
    EXPECT_FALSE(menuState(Find(m, {"Members", "sample.obj", "Member Header"})));
    EXPECT_TRUE(menuState(Find(m, {"Members", "sample.obj", "Member File"})));

    platform::headless::AnswerPopupMenu(ID_TREE_OPEN_MEMBER_FILE);
    tree.NativeContextMenu(tree.ItemOf(Find(m, {"Members", "sample.obj", "Member File"})), {300, 200});
    platform::headless::RunPosted();
    EXPECT_EQ(frame.GetWindowText(), kTitle + " - sample.obj");
    EXPECT_EQ(TopLabels(tree)[0], "COFF Header");
    EXPECT_EQ(frame.GetHexEditor()->m_nDataSize, static_cast<int>(sampleSize));

    // A regular archive has no member files: nothing added to any value, the item greyed.
    OpenThroughDialog(frame, Copy("gnu.a"));
    const StructureModel& regular = ModelOf(tree);
    const Id member = Find(regular, {"Members", "sample.obj"});
    EXPECT_EQ(tree.GetItemValue(tree.ItemOf(member)), regular.Value(member));
    EXPECT_FALSE(menuState(member));
}

}  // namespace
