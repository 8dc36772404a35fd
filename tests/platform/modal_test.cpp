/*
 * Checks what a message box request holds by the time it reaches whoever answers it, and who that
 * is. AppMessageBox and PlainMessageBox pass their requests to the headless backend, which records
 * them and gives a scripted answer or OK. A seam set with SetModalSeam takes the requests instead,
 * and they then leave no record in the backend.
 */
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/modal.h"
#include "platform/resources.h"

namespace platform {
namespace {

TEST(ModalTest, MessageBoxCaptionIconAndOwner) {
    headless::Install();
    ResourceTable table;
    table.strings[AFX_IDS_APP_TITLE] = "Marrowscope";
    SetResources(&table);
    struct Row {
        bool app;
        unsigned flags;
        unsigned expectFlags;
        const char* caption;
        bool owned;
    };
    // AppMessageBox adds the exclamation icon only when the flags name none, so MB_OKCANCEL gains
    // it and MB_ICONSTOP does not.
    const Row rows[] = {
        {true, MB_OK, MB_OK | MB_ICONEXCLAMATION, "Marrowscope", true},
        {true, MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION, "Marrowscope", true},
        {true, MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP, "Marrowscope", true},  // an icon named stays
        {false, MB_OK, MB_OK, "标题", false},                                    // plain: as passed
    };
    for (const Row& row : rows) {
        // Set again for each row, because an answer serves one box; IDCANCEL differs from the
        // unscripted IDOK.
        headless::AnswerMessageBox(IDCANCEL);
        const int pressed = row.app ? AppMessageBox("文本", row.flags) : PlainMessageBox("文本", "标题", row.flags);
        EXPECT_EQ(pressed, IDCANCEL);
        const MessageBoxRequest& box = headless::Records().messageBoxes.back();
        EXPECT_EQ(box.text, "文本");
        EXPECT_EQ(box.caption, row.caption);
        EXPECT_EQ(box.flags, row.expectFlags);
        EXPECT_EQ(box.ownedByMainWindow, row.owned);
    }
    EXPECT_EQ(AppMessageBox("again"), IDOK);  // unscripted: OK
    MessageBeep(0);
    EXPECT_EQ(headless::Records().beeps, (std::vector<unsigned>{0}));
    // The table is local to this test, so the global pointer to it is cleared before it goes.
    SetResources(nullptr);
}

// A seam installed by a test answers instead of the backend's, until it is taken away.
TEST(ModalTest, TestSeamReplacesTheBackendOne) {
    headless::Install();
    struct Always : ModalSeam {
        int boxes = 0;
        int MessageBox(const MessageBoxRequest&) override { return ++boxes, IDCANCEL; }
        FileDialogResult RunFileDialog(const FileDialogRequest&) override { return {}; }
        unsigned TrackPopupMenu(const MenuData&, Point, unsigned, Window&) override { return 0; }
        int RunModalDialog(Dialog&) override { return 0; }
        void Beep(unsigned) override {}
    } seam;
    EXPECT_EQ(SetModalSeam(&seam), nullptr);
    EXPECT_EQ(PlainMessageBox("x", "y"), IDCANCEL);
    // The call hands back the seam it replaces; removing it here also keeps the local object from
    // being called after the test.
    EXPECT_EQ(SetModalSeam(nullptr), &seam);
    EXPECT_EQ(PlainMessageBox("x", "y"), IDOK);
    EXPECT_EQ(seam.boxes, 1);
    EXPECT_EQ(headless::Records().messageBoxes.size(), 1u);
}

}  // namespace
}  // namespace platform
