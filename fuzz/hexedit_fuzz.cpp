// libFuzzer target: the first three bytes choose the data size, the row width and the client
// height; the rest are actions against the hex editor on the headless platform. Any broken
// invariant aborts with its description.
#include "hexedit_driver.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int bytes = data[0] * 2;
    const int perRow = 1 + data[1] % 40;
    const int rows = 1 + data[2] % 12;
    hexedit_drive::Driver driver(bytes, perRow, rows, data[0] ^ data[1]);
    for (const hexedit_drive::Action& a : hexedit_drive::DecodeActions(data + 3, size - 3)) {
        const std::string broken = driver.Step(a);
        if (!broken.empty()) {
            std::fprintf(stderr, "hexedit_fuzz: %s\n", broken.c_str());
            std::abort();
        }
    }
    return 0;
}
