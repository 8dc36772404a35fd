// Failures that end a command; the platform's command dispatch reports them in a message box.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An operating-system failure during file access. what() is the text shown ("" when none).
class FileException : public std::runtime_error {
public:
    explicit FileException(const std::string& text) : std::runtime_error(text) {}
};

// An allocation that could not be made.
class MemoryException : public std::runtime_error {
public:
    MemoryException() : std::runtime_error("") {}
};

// Shown when a failure carries no text of its own.
inline constexpr const char* kCommandFailedText = "命令失败。";

void ReportCommandFailure(const std::string& text, bool outOfMemory);

// Runs fn; a FileException or MemoryException (or std::bad_alloc) ending it is reported in a
// message box (its text, else kCommandFailedText) and swallowed. Returns false when that happened.
// Every place that dispatches a command or message from the event loop goes through here.
template <class Fn>
bool RunCommand(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const MemoryException&) {
        ReportCommandFailure("", true);
    } catch (const std::bad_alloc&) {
        ReportCommandFailure("", true);
    } catch (const FileException& e) {
        ReportCommandFailure(e.what(), false);
    }
    return false;
}

}  // namespace platform
