// File > Open on the headless platform: what a load shows, and the ways it can fail.
#include "app_fixture.h"

#include "../faulty_file_calls.h"
#include "hexedit/buffer_edit.h"
#include "model/loader.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "tree/structure_nodes.h"

#include <optional>

namespace {

using platform::headless::Records;

// What the user sees of the main window.
struct Shown {
    std::string title;
    std::size_t treeItems;
    int dataSize;
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown Look(CMainFrame& frame) {
    return {frame.GetTitle(), frame.GetLeftView()->GetCount(), frame.GetHexEditor()->m_nDataSize};
}

TEST_F(AppTest, OpenShowsTheFileInTitleTreeAndHexEditor) {
    CMainFrame& frame = Start();
    frame.GetHexEditor()->m_nBytesPerRow = 5;
    const std::string path = dir_.Fixture("tiny.obj");
    OpenThroughDialog(frame, path);

    EXPECT_TRUE(Records().messageBoxes.empty());
    ASSERT_EQ(Records().fileDialogs.size(), 1u);
    EXPECT_TRUE(Records().fileDialogs[0].forOpening);
    EXPECT_EQ(Records().fileDialogs[0].flags, 6u);  // read-only box hidden, every file listed
    EXPECT_EQ(Records().fileDialogs[0].initialPath, "");

    EXPECT_EQ(frame.GetTitle(), kTitle + " - tiny.obj");
    EXPECT_EQ(CurrentFileName(), "tiny.obj");
    CLeftView& tree = *frame.GetLeftView();
    EXPECT_EQ(TopLabels(tree), (std::vector<std::string>{"COFF Header", "Section Table", "Symbol Table",
                                                         "Section Data", "String Table"}));
    EXPECT_EQ(tree.GetCount(), BuildStructureNodes(frame.m_image).size());
    EXPECT_GT(tree.GetCount(), 10u + 11u * 4u + 7u * 12u);
    for (auto item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        EXPECT_FALSE(tree.IsExpanded(item));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    const auto style = platform::TVS_HASBUTTONS | platform::TVS_HASLINES | platform::TVS_LINESATROOT;
    EXPECT_EQ(tree.GetStyle() & style, style);

    CHexEditor& editor = *frame.GetHexEditor();
    EXPECT_EQ(editor.m_nBytesPerRow, 16);
    EXPECT_EQ(static_cast<std::uintmax_t>(editor.m_nDataSize), std::filesystem::file_size(path));
    EXPECT_EQ(editor.m_pBuffer[0], 0x64);
    EXPECT_EQ(editor.m_pBuffer[1], 0x86);
    // The editor reads the snapshot until its first change, which makes the bytes its own.
    EXPECT_TRUE(editor.m_block.SharesFileBytes());
    EXPECT_EQ(editor.m_pBuffer, frame.m_image.Bytes().data());
    // The first Open already reports the (empty) selection.
    EXPECT_EQ(frame.m_statusBar.GetPaneText(1), "0xFFFFFFFF－0xFFFFFFFF L:0x0");
}

TEST_F(AppTest, SecondOpenReplacesTheNameInTheTitle) {
    CMainFrame& frame = Start();
    OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));
    OpenThroughDialog(frame, dir_.Fixture("sample.obj"));
    EXPECT_EQ(frame.GetTitle(), kTitle + " - sample.obj");
    EXPECT_EQ(frame.GetLeftView()->GetCount(), BuildStructureNodes(frame.m_image).size());
    OpenThroughDialog(frame, dir_.Fixture("sample.obj"));  // the same file again: loaded afresh
    EXPECT_EQ(frame.GetTitle(), kTitle + " - sample.obj");
    EXPECT_EQ(frame.GetLeftView()->GetCount(), BuildStructureNodes(frame.m_image).size());
}

// A seam that, when a box comes up, reads what the tree shows at that moment, as a repaint behind
// the box would.
class ReadTreeAtBox : public platform::ModalSeam {
public:
    ReadTreeAtBox(platform::ModalSeam& inner, CLeftView& tree) : inner_(inner), tree_(tree) {}
    int MessageBox(const platform::MessageBoxRequest& r) override {
        read = Texts(*tree_.Source());
        return inner_.MessageBox(r);
    }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest& r) override {
        return inner_.RunFileDialog(r);
    }
    unsigned TrackPopupMenu(const platform::MenuData& m, platform::Point p, unsigned f, platform::Window& o) override {
        return inner_.TrackPopupMenu(m, p, f, o);
    }
    int RunModalDialog(platform::Dialog& d) override { return inner_.RunModalDialog(d); }
    void Beep(unsigned type) override { inner_.Beep(type); }

    // The labels and values of every node.
    static std::vector<std::string> Texts(const platform::TreeSource& source) {
        std::vector<std::string> texts;
        std::vector<platform::TreeSource::Id> stack{platform::TreeSource::kRoot};
        while (!stack.empty()) {
            const auto node = stack.back();
            stack.pop_back();
            if (node != platform::TreeSource::kRoot) texts.push_back(source.Label(node) + "=" + source.Value(node));
            for (std::uint32_t row = source.ChildCount(node); row-- > 0;) stack.push_back(source.Child(node, row));
        }
        return texts;
    }
    std::vector<std::string> read;

private:
    platform::ModalSeam& inner_;
    CLeftView& tree_;
};

// The tree holds the bytes of the file it shows: a load that replaces the image's bytes and then
// puts up a box (a damaged header) leaves the shown tree whole until it shows the new file.
TEST_F(AppTest, TheShownTreeKeepsItsBytesWhileTheNextLoadsBoxIsUp) {
    CMainFrame& frame = Start();
    OpenThroughDialog(frame, dir_.Fixture("sample.obj"));
    const std::vector<std::string> shown = ReadTreeAtBox::Texts(*frame.GetLeftView()->Source());
    std::string damaged(std::filesystem::file_size(dir_.Fixture("tiny.obj")), '\0');
    std::ifstream(dir_.Fixture("tiny.obj"), std::ios::binary)
        .read(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    damaged[2] = damaged[3] = '\xFF';  // NumberOfSections 0xFFFF with a machine: the damaged-header box

    ReadTreeAtBox seam(platform::Modal(), *frame.GetLeftView());
    platform::ScopedModalSeam scoped(seam);
    OpenThroughDialog(frame, dir_.Write("damaged.obj", damaged));
    EXPECT_EQ(seam.read, shown);
    EXPECT_EQ(frame.GetTitle(), kTitle + " - damaged.obj");
}

TEST_F(AppTest, EmptyFileOpensWithNoBytes) {
    CMainFrame& frame = Start();
    const std::string path = dir_.Write("empty.obj", "");
    OpenThroughDialog(frame, path);
    EXPECT_TRUE(Records().messageBoxes.empty());
    EXPECT_EQ(frame.GetTitle(), kTitle + " - empty.obj");
    EXPECT_EQ(frame.GetHexEditor()->m_nDataSize, 0);
    EXPECT_NE(frame.GetHexEditor()->m_pBuffer, nullptr);  // a real block also for 0 bytes
    EXPECT_EQ(frame.GetHexEditor()->m_nBytesPerRow, 16);
    EXPECT_EQ(TopLabels(*frame.GetLeftView()),
              (std::vector<std::string>{"COFF Header", "Section Table", "Symbol Table", "Problems"}));
    EXPECT_EQ(frame.m_statusBar.GetPaneText(1), "0xFFFFFFFF－0xFFFFFFFF L:0x0");
}

// Cancel, a missing path and a locked file change nothing the user sees; only the lock gets a box.
TEST_F(AppTest, FailedOpenChangesNothingVisible) {
    struct Case {
        const char* name;
        bool loadFirst;
        enum { Cancel, Missing, Locked } how;
        const char* box;  // nullptr: no message
    };
    const Case cases[] = {
        {"cancel before any file", false, Case::Cancel, nullptr},
        {"cancel with a file shown", true, Case::Cancel, nullptr},
        {"missing file", true, Case::Missing, nullptr},
        {"locked file", true, Case::Locked, "文件打开失败"},
        {"locked file before any file", false, Case::Locked, "文件打开失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CMainFrame& frame = Start();
        const std::string shown = dir_.Fixture("tiny.obj");
        const std::string other = dir_.Fixture("sample.obj");
        if (c.loadFirst) OpenThroughDialog(frame, shown);
        const Shown before = Look(frame);
        const std::string status = frame.m_statusBar.GetPaneText(1);
        Records().messageBoxes.clear();

        platform::File lock;
        switch (c.how) {
            case Case::Cancel:
                platform::headless::AnswerFileDialog({});  // cancelled: the path stays empty
                platform::DeliverCommand(frame, platform::ID_FILE_OPEN);
                break;
            case Case::Missing:
                OpenThroughDialog(frame, dir_.Path("no-such.obj"));
                break;
            case Case::Locked:
                ASSERT_TRUE(lock.Open(other));
                OpenThroughDialog(frame, other);
                break;
        }

        EXPECT_EQ(Look(frame), before);
        EXPECT_EQ(frame.m_statusBar.GetPaneText(1), status);
        if (c.box) {
            ASSERT_EQ(Records().messageBoxes.size(), 1u);
            EXPECT_EQ(Records().messageBoxes[0].text, c.box);
        } else {
            EXPECT_TRUE(Records().messageBoxes.empty());
        }
        // The file that was shown is no longer held open: another program may take it.
        platform::File other_program;
        EXPECT_TRUE(other_program.Open(shown));
    }
}

TEST_F(AppTest, PathsOfAnyLengthOpen) {
    CMainFrame& frame = Start();
    std::string folder;
    for (int i = 0; i < 12; ++i) folder += std::string(20, static_cast<char>('a' + i)) + "/";
    const std::filesystem::path deep = dir_.Path(folder);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(kFixtures + "/tiny.obj", deep / "tiny.obj");
    const std::string path = (deep / "tiny.obj").string();
    ASSERT_GT(path.size(), 200u);
    OpenThroughDialog(frame, path);
    EXPECT_TRUE(Records().messageBoxes.empty());
    EXPECT_EQ(frame.GetTitle(), kTitle + " - tiny.obj");
    EXPECT_GT(frame.GetHexEditor()->m_nDataSize, 0);
}

// A seam whose file dialog fails the way the platform fails: by raising.
class FailingDialog : public platform::ModalSeam {
public:
    explicit FailingDialog(platform::ModalSeam& inner, bool memory) : inner_(inner), memory_(memory) {}
    int MessageBox(const platform::MessageBoxRequest& r) override { return inner_.MessageBox(r); }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest&) override {
        if (memory_) throw platform::MemoryException();
        throw platform::FileException("设备未就绪");
    }
    unsigned TrackPopupMenu(const platform::MenuData& m, platform::Point p, unsigned f, platform::Window& o) override {
        return inner_.TrackPopupMenu(m, p, f, o);
    }
    int RunModalDialog(platform::Dialog& d) override { return inner_.RunModalDialog(d); }
    void Beep(unsigned type) override { inner_.Beep(type); }

private:
    platform::ModalSeam& inner_;
    bool memory_;
};

// A file or memory failure inside Open ends the command with a box; the program goes on.
TEST_F(AppTest, FailureInsideOpenIsReportedInABox) {
    CMainFrame& frame = Start();
    OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));
    const Shown before = Look(frame);

    struct Case {
        const char* name;
        bool memory;
        const char* text;
        unsigned icon;
    };
    for (const Case& c : {Case{"file failure", false, "设备未就绪", platform::MB_ICONSTOP},
                          Case{"memory failure", true, "命令失败。", platform::MB_ICONEXCLAMATION}}) {
        SCOPED_TRACE(c.name);
        Records().messageBoxes.clear();
        FailingDialog seam(platform::Modal(), c.memory);
        platform::ModalSeam* previous = platform::SetModalSeam(&seam);
        platform::DeliverCommand(frame, platform::ID_FILE_OPEN);
        platform::SetModalSeam(previous);
        ASSERT_EQ(Records().messageBoxes.size(), 1u);
        EXPECT_EQ(Records().messageBoxes[0].text, c.text);
        EXPECT_EQ(Records().messageBoxes[0].flags & platform::MB_ICONMASK, c.icon);
        EXPECT_EQ(Look(frame), before);
    }

    // A read failure of the file layer.
    Records().messageBoxes.clear();
    {
        const std::string faulty = dir_.Write("faulty.obj", std::string(100, 'x'));
        testing_support::FaultyFileCalls calls("faulty.obj", {.readError = EIO});
        platform::ScopedFileCalls scoped(calls);
        OpenThroughDialog(frame, faulty);
    }
    ASSERT_EQ(Records().messageBoxes.size(), 1u);
    EXPECT_EQ(Records().messageBoxes[0].text, "读取文件时出错：输入/输出错误");

    // And the program goes on: the next Open works.
    Records().messageBoxes.clear();
    OpenThroughDialog(frame, dir_.Fixture("sample.obj"));
    EXPECT_TRUE(Records().messageBoxes.empty());
    EXPECT_EQ(frame.GetTitle(), kTitle + " - sample.obj");
}

// When the file cannot be read whole, or the hex editor cannot have the memory for its copy, the
// window shows no file at all after the message: never a tree beside another file's bytes.
TEST_F(AppTest, FailedReadOrCopyLeavesTheWindowShowingNoFile) {
    struct Case {
        const char* name;
        bool readFails;  // else the hex editor's copy cannot be allocated
        bool startup;    // the file named on the command line, else File > Open
        const char* box;
        unsigned icon;
    };
    const Case cases[] = {
        {"read failure", true, false, "读取文件时出错：输入/输出错误", platform::MB_ICONSTOP},
        {"no memory for the copy", false, false, kNoRoomForBytesText, platform::MB_ICONEXCLAMATION},
        {"read failure at start-up", true, true, "读取文件时出错：输入/输出错误", platform::MB_ICONSTOP},
        {"no memory at start-up", false, true, kNoRoomForBytesText, platform::MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string faulty = dir_.Path("faulty.obj");
        std::filesystem::copy_file(kFixtures + "/sample.obj", faulty, std::filesystem::copy_options::overwrite_existing);
        testing_support::FaultyFileCalls calls("faulty.obj", {.readError = c.readFails ? EIO : 0});
        platform::ScopedFileCalls scoped(calls);
        if (c.startup) {
            app_->SetStartupFile(faulty);
            hexedit::SetBlockAllocationFails(!c.readFails);
        }
        CMainFrame& frame = Start();
        if (!c.startup) {
            OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));  // a file shown before
            hexedit::SetBlockAllocationFails(!c.readFails);
            OpenThroughDialog(frame, faulty);
        }
        hexedit::SetBlockAllocationFails(false);

        ASSERT_EQ(Records().messageBoxes.size(), 1u);
        EXPECT_EQ(Records().messageBoxes[0].text, c.box);
        EXPECT_EQ(Records().messageBoxes[0].flags & platform::MB_ICONMASK, c.icon);
        EXPECT_EQ(frame.GetTitle(), kTitle);
        EXPECT_EQ(CurrentFileName(), "");
        EXPECT_EQ(frame.GetLeftView()->GetCount(), 0u);
        const CHexEditor& editor = *frame.GetHexEditor();
        EXPECT_EQ(editor.m_pBuffer, nullptr);
        EXPECT_EQ(editor.m_nDataSize, 0);
        EXPECT_EQ(editor.m_nMaxDataSize, 0);
        EXPECT_EQ(frame.m_statusBar.GetPaneText(1), "0xFFFFFFFF－0xFFFFFFFF L:0x0");
        EXPECT_FALSE(frame.m_image.m_file.IsOpen());
        EXPECT_TRUE(frame.m_image.Bytes().empty());
        if (c.startup) {
            EXPECT_FALSE(app_->StartupFileLoaded());
        }
        platform::File other_program;  // released: another program may take it
        EXPECT_TRUE(other_program.Open(faulty));
    }
}

TEST_F(AppTest, StartupFileOpensThroughTheSamePath) {
    app_->SetStartupFile(dir_.Fixture("sample.obj"));
    CMainFrame& frame = Start();
    EXPECT_TRUE(app_->StartupFileLoaded());
    EXPECT_EQ(frame.GetTitle(), kTitle + " - sample.obj");
    EXPECT_EQ(frame.GetHexEditor()->m_nBytesPerRow, 16);
}

TEST_F(AppTest, MissingStartupFileIsReportedOnStderrOnly) {
    app_->SetStartupFile("/nonexistent/dir/x\x1b]0;pwned\a.obj");
    ::testing::internal::CaptureStderr();
    CMainFrame& frame = Start();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app_->StartupFileLoaded());
    // Chinese, and no control byte from the name reaches the terminal.
    EXPECT_EQ(err, "marrowscope: 文件不存在：/nonexistent/dir/x\\x1B]0;pwned\\x07.obj\n");
    EXPECT_TRUE(Records().messageBoxes.empty());
    EXPECT_EQ(frame.GetTitle(), kTitle);
}

TEST_F(AppTest, LockedStartupFileGetsTheLoadersMessage) {
    const std::string path = dir_.Fixture("tiny.obj");
    platform::File lock;
    ASSERT_TRUE(lock.Open(path));
    app_->SetStartupFile(path);
    CMainFrame& frame = Start();
    EXPECT_FALSE(app_->StartupFileLoaded());
    ASSERT_EQ(Records().messageBoxes.size(), 1u);
    EXPECT_EQ(Records().messageBoxes[0].text, "文件打开失败");
    EXPECT_EQ(frame.GetTitle(), kTitle);
}

}  // namespace

namespace {

// A failed open keeps the box's text, and pane 0 says why once the box is closed; it still says
// so after the messages queued before it (the first idle prompt, for the file named at start-up),
// and no longer once a file opens.
TEST_F(AppTest, FailedOpenSaysWhyInPaneZero) {
    struct Case {
        const char* name;
        bool startup;
        bool locked;  // else a folder
        const char* pane;
    };
    const Case cases[] = {
        {"held by another program", false, true, "文件打开失败：正被另一个程序使用"},
        {"a folder", false, false, "文件打开失败：这是一个文件夹"},
        {"held by another program, at start-up", true, true, "文件打开失败：正被另一个程序使用"},
        {"a folder, at start-up", true, false, "文件打开失败：这是一个文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string held = dir_.Fixture("sample.obj");
        const std::string path = c.locked ? held : dir_.Path("");
        platform::File other_program;
        if (c.locked) {
            ASSERT_TRUE(other_program.Open(held));
        }
        if (c.startup) app_->SetStartupFile(path);
        CMainFrame& frame = Start();
        if (c.startup) {
            platform::headless::RunPosted();
        } else {
            OpenThroughDialog(frame, path);
        }

        ASSERT_EQ(Records().messageBoxes.size(), 1u);
        EXPECT_EQ(Records().messageBoxes[0].text, "文件打开失败");
        EXPECT_EQ(frame.m_statusBar.GetPaneText(0), c.pane);
        EXPECT_EQ(frame.OpenFailureNote(), c.pane);

        OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));
        EXPECT_EQ(frame.GetTitle(), kTitle + " - tiny.obj");
        EXPECT_NE(frame.m_statusBar.GetPaneText(0), c.pane);
        EXPECT_EQ(frame.OpenFailureNote(), "");
    }
}

// When the file's bytes and the room the window needs beside them cannot both be had, the open
// fails as out of memory: the memory box, no file shown, and pane 0 says what was short.
TEST_F(AppTest, OpenWithoutMemoryForTheFileShowsNoFileAndSaysSo) {
    for (const bool startup : {false, true}) {
        SCOPED_TRACE(startup ? "at start-up" : "File > Open");
        TearDown();
        SetUp();
        const std::string path = dir_.Fixture("sample.obj");
        testing_support::FaultyFileCalls calls("sample.obj", {.noMapping = true});
        if (startup) app_->SetStartupFile(path);
        std::optional<platform::ScopedFileCalls> scoped;
        if (startup) scoped.emplace(calls);
        CMainFrame& frame = Start();
        if (!startup) {
            OpenThroughDialog(frame, dir_.Fixture("tiny.obj"));
            Records().messageBoxes.clear();
            scoped.emplace(calls);
            OpenThroughDialog(frame, path);
        }
        platform::headless::RunPosted();
        scoped.reset();

        ASSERT_EQ(Records().messageBoxes.size(), 1u);
        EXPECT_EQ(Records().messageBoxes[0].text, "命令失败。");
        EXPECT_EQ(Records().messageBoxes[0].flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
        EXPECT_EQ(frame.GetTitle(), kTitle);
        EXPECT_EQ(frame.GetHexEditor()->m_pBuffer, nullptr);
        EXPECT_FALSE(frame.m_image.m_file.IsOpen());
        EXPECT_EQ(frame.m_statusBar.GetPaneText(0), kNoMemoryForFileText);
        platform::File other_program;  // released
        EXPECT_TRUE(other_program.Open(path));
    }
}

}  // namespace
