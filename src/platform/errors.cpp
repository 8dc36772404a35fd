#include "errors.h"

#include "modal.h"

namespace platform {

void ReportCommandFailure(const std::string& text, bool outOfMemory) {
    // Out of memory carries no text of its own; a file failure may carry none either.
    const std::string shown = (outOfMemory || text.empty()) ? std::string(kCommandFailedText) : text;
    // A failed command is an error (stop icon); exhausted memory is only a warning.
    AppMessageBox(shown, MB_OK | (outOfMemory ? MB_ICONEXCLAMATION : MB_ICONSTOP));
}

}  // namespace platform
