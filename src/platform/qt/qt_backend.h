// Installs the Qt backend: the product's windows, drawing, clipboard and dialogs.
#pragma once

#include <string>

namespace platform {
class Window;
}

namespace platform::qt {

// Creates the QApplication (argc/argv as main got them) and makes Qt the backend in force.
void Install(int& argc, char** argv);

// Renders window (a top-level frame, with its children) as the bytes of a PNG image; "" when it
// cannot be rendered.
std::string RenderPng(::platform::Window& window);
// RenderPng written to a file with WriteWholeFile (no partial file stays); false on failure.
bool SaveScreenshot(::platform::Window& window, const char* pngPath);

}  // namespace platform::qt
