// A started application on the headless platform, for the shell's behaviour tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/zivavadade_app.h"
#include "hexedit/hex_editor.h"
#include "platform/clipboard.h"
#include "platform/headless.h"
#include "platform/native.h"  // DeliverCommand: the entry the menu bar uses
#include "platform/resources.h"
#include "res/resources.h"
#include "tree/left_view.h"
#include "../temp_dir.h"

inline const std::string kFixtures = MARROWSCOPE_FIXTURES;
inline const std::string kTitle = "Marrowscope1.0            ::tovask[pelmar]";

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Install();
        res::Install();
        app_ = std::make_unique<CZIVavadadeApp>();
    }
    void TearDown() override {
        app_->DestroyMainFrame();
        app_.reset();
    }

    // Starts the program into its main window.
    CMainFrame& Start() {
        EXPECT_TRUE(app_->InitInstance());
        CMainFrame* frame = app_->GetMainFrame();
        EXPECT_NE(frame, nullptr);
        return *frame;
    }

    // File > Open as the menu sends it, the dialog answered with path.
    void OpenThroughDialog(CMainFrame& frame, const std::string& path) {
        platform::FileDialogResult answer;
        answer.ok = true;
        answer.path = path;
        answer.fileName = FileNamePart(path);
        platform::headless::AnswerFileDialog(answer);
        platform::DeliverCommand(frame, platform::ID_FILE_OPEN);
        platform::headless::RunPosted();
    }


    // The clipboard's CF_TEXT up to its terminator, "" when there is none.
    static std::string ClipboardText() {
        std::string text;
        if (!platform::OpenClipboard(nullptr)) return text;
        if (const platform::GlobalMemory* block = platform::GetClipboardData(platform::CF_TEXT)) {
            text.assign(block->Bytes().begin(), block->Bytes().end());
            text = text.substr(0, text.find('\0'));
        }
        platform::CloseClipboard();
        return text;
    }
    // Puts text on the clipboard as another window of the program would.
    static void PutClipboardText(platform::Window& owner, const std::string& text) {
        ASSERT_TRUE(platform::OpenClipboard(&owner));
        platform::EmptyClipboard();
        std::vector<unsigned char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        platform::SetClipboardData(platform::CF_TEXT, std::make_unique<platform::GlobalMemory>(bytes));
        platform::CloseClipboard();
    }

    static std::vector<std::string> TopLabels(platform::TreeView& tree) {
        std::vector<std::string> labels;
        for (auto item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            labels.push_back(tree.GetItemText(item));
        return labels;
    }

    std::unique_ptr<CZIVavadadeApp> app_;
    // Tests never open the shared fixtures themselves: an open file is locked, and other tests
    // may be reading them at the same time.
    testing_support::TempDir dir_;
};
