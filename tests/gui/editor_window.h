// The hex editor alone in a window on the Qt backend (offscreen), 640 by 200, holding 2000
// bytes that count up from 0, 16 to a row: the GUI tests of the pane start from it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hexedit/hex_editor.h"
#include "platform/qt/qt_native.h"

#include <QApplication>
#include <QTest>

class EditorWindowGui : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace platform;
        ASSERT_TRUE(editor.Create(nullptr, "hexedit", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 200}, nullptr, 0));
        QWidget* top = qt::NativeOf(&editor)->Outer()->window();
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
        data.resize(2000);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
        editor.m_nBytesPerRow = 16;
        editor.m_bLayoutDirty = true;
        ASSERT_TRUE(editor.SetData(data.data(), static_cast<int>(data.size())));
        QApplication::processEvents();
        ASSERT_GT(editor.m_nRowsVisible, 2);
    }
    void TearDown() override { editor.DestroyWindow(); }

    // The client area the editor paints and takes input in.
    QWidget* Client() const { return platform::qt::NativeOf(&editor)->Container(); }

    CHexEditor editor;
    std::vector<unsigned char> data;
};
