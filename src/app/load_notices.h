// The loader's notices as the window gives them, and the load the window makes with them.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "model/loader.h"
#include "platform/modal.h"

// A failure in the application's box (its caption and warning icon), a notice in a plain box
// with the notice's caption; both with OK alone. After a failure's box, say (when given) gets
// the failure with its cause ("文件打开失败：正被另一个程序使用"), for status pane 0.
class MessageBoxNotices final : public LoadNotices {
public:
    using Say = std::function<void(const std::string& text)>;
    MessageBoxNotices() = default;
    explicit MessageBoxNotices(Say say) : say_(std::move(say)) {}

    void Failed(const std::string& text, const std::string& cause) override {
        platform::AppMessageBox(text, platform::MB_OK);
        if (say_) say_(cause.empty() ? text : text + "：" + cause);
    }
    void Notice(const std::string& text, const std::string& caption) override {
        platform::PlainMessageBox(text, caption, platform::MB_OK);
    }

private:
    Say say_;
};

// LoadObjectFile with its notices in message boxes.
inline bool LoadObjectFile(CoffImage& image, const std::string& path) {
    MessageBoxNotices notices;
    return LoadObjectFile(image, path, notices);
}
