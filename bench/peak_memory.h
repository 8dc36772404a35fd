// The process's peak resident memory from a mark on: the kernel's high-water mark is reset at
// the mark, so what one step of a benchmark touches shows as the peak above where it started.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline std::int64_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

class PeakMemory {
public:
    // Resets the high-water mark to what is resident now.
    void Mark() {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = StatusBytes("VmRSS");
    }
    // The highest resident memory since Mark, above what was resident at Mark.
    std::int64_t PeakAboveMark() const { return StatusBytes("VmHWM") - base_; }

private:
    std::int64_t base_ = 0;
};

}  // namespace bench
