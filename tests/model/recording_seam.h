// A modal seam for tests that records every message box and answers it with OK.
#pragma once

#include <vector>

#include "platform/modal.h"

namespace testing_coff {

// Installed for its lifetime; restores the seam that was in force before.
class RecordingSeam : public platform::ModalSeam {
public:
    RecordingSeam() : previous_(platform::SetModalSeam(this)) {}
    ~RecordingSeam() override { platform::SetModalSeam(previous_); }
    RecordingSeam(const RecordingSeam&) = delete;
    RecordingSeam& operator=(const RecordingSeam&) = delete;

    int MessageBox(const platform::MessageBoxRequest& request) override {
        boxes.push_back(request);
        return platform::IDOK;
    }
    platform::FileDialogResult RunFileDialog(const platform::FileDialogRequest&) override { return {}; }
    unsigned TrackPopupMenu(const platform::MenuData&, platform::Point, unsigned, platform::Window&) override {
        return 0;
    }
    int RunModalDialog(platform::Dialog&) override { return platform::IDCANCEL; }
    void Beep(unsigned) override {}

    std::vector<platform::MessageBoxRequest> boxes;

private:
    platform::ModalSeam* previous_;
};

}  // namespace testing_coff
