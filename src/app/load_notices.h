// The loader's notices as the window gives them, and the load the window makes with them.
#pragma once

#include <string>

#include "model/loader.h"
#include "platform/modal.h"

// A failure in the application's box (its caption and warning icon), a notice in a plain box
// with the notice's caption; both with OK alone.
class MessageBoxNotices final : public LoadNotices {
public:
    void Failed(const std::string& text) override { platform::AppMessageBox(text, platform::MB_OK); }
    void Notice(const std::string& text, const std::string& caption) override {
        platform::PlainMessageBox(text, caption, platform::MB_OK);
    }
};

// LoadObjectFile with its notices in message boxes.
inline bool LoadObjectFile(CoffImage& image, const std::string& path) {
    MessageBoxNotices notices;
    return LoadObjectFile(image, path, notices);
}
