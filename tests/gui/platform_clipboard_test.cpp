// The clipboard on Qt is the system clipboard: CF_TEXT as plain text (code page 936 on our
// side), "BinaryData" as raw bytes under Qt's name for that Windows format.
#include "probe_window.h"

#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

using namespace probe;

const QString kBinaryMime = QStringLiteral("application/x-qt-windows-mime;value=\"BinaryData\"");

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ResetPlatformState();
        ASSERT_TRUE(win.CreateTopLevel(100, 100));
    }
    static std::unique_ptr<GlobalMemory> Block(const std::string& bytes) {
        auto block = GlobalMemory::Alloc(GMEM_MOVEABLE, bytes.size());
        std::copy(bytes.begin(), bytes.end(), block->Lock());
        block->Unlock();
        return block;
    }
    ProbeWindow win;
};

TEST_F(ClipboardTest, WhatWeCopyIsOnTheSystemClipboardInBothFormats) {
    struct Row {
        std::string text;     // CF_TEXT block, code page 936, zero-terminated
        QString expectedText;
        std::string binary;
    };
    const Row rows[] = {
        {std::string("4C 01 0A \0", 10), "4C 01 0A ", std::string("\x4C\x01\x0A", 3)},
        {std::string("Hi..\0", 5), "Hi..", std::string("\x48\x69\x00\x7F", 4)},
        {std::string("\xD6\xD0\xCE\xC4\0", 5), QString::fromUtf8("中文"), std::string("\x00\xFF", 2)},
    };
    const unsigned binary = RegisterClipboardFormat("BinaryData");
    for (const Row& row : rows) {
        ASSERT_TRUE(OpenClipboard(&win));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(SetClipboardData(CF_TEXT, Block(row.text)));
        ASSERT_TRUE(SetClipboardData(binary, Block(row.binary)));
        ASSERT_TRUE(CloseClipboard());
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text(), row.expectedText);
        EXPECT_EQ(m->data(kBinaryMime), QByteArray(row.binary.data(), static_cast<qsizetype>(row.binary.size())));
        // Read back here, as a paste reads it: the same blocks.
        ASSERT_TRUE(OpenClipboard(&win));
        const GlobalMemory* text = GetClipboardData(CF_TEXT);
        const GlobalMemory* raw = GetClipboardData(binary);
        ASSERT_TRUE(text && raw);
        EXPECT_EQ(std::string(text->Bytes().begin(), text->Bytes().end()), row.text);
        EXPECT_EQ(std::string(raw->Bytes().begin(), raw->Bytes().end()), row.binary);
        CloseClipboard();
    }
}

TEST_F(ClipboardTest, WhatAnotherProgramCopiesCanBePasted) {
    const unsigned binary = RegisterClipboardFormat("BinaryData");
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8("ab中"));
    data->setData(kBinaryMime, QByteArray("\x00\x01\x02", 3));
    QGuiApplication::clipboard()->setMimeData(data);

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(binary));
    ASSERT_TRUE(OpenClipboard(&win));
    const GlobalMemory* text = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Bytes().data())), "ab\xD6\xD0");
    const GlobalMemory* raw = GetClipboardData(binary);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->Bytes(), (std::vector<unsigned char>{0, 1, 2}));
    CloseClipboard();

    // Plain text alone, as a text editor copies it.
    QGuiApplication::clipboard()->setText(QStringLiteral("4C 01"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(binary));
}

}  // namespace
