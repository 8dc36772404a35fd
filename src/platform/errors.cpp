#include "errors.h"

#include "modal.h"

namespace platform {

void ReportCommandFailure(const std::string& text, bool outOfMemory) {
    // Out of memory carries no text of its own; a file failure may carry none either.
    const std::string shown = (outOfMemory || text.empty()) ? std::string(kCommandFailedText) : text;
    AppMessageBox(shown, MB_OK);
}

}  // namespace platform
