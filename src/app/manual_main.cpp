// Writes the manual page marrowscope(1) at build time, from the same description as --help.
// Usage: marrowscope_manual OUT VIEWERDIR DATADIR APPID
#include "app/usage.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: marrowscope_manual OUT VIEWERDIR DATADIR APPID\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    WriteManualPage(out, ManualPaths{argv[2], argv[3], argv[4]});
    out.close();
    if (!out) {
        std::cerr << "marrowscope_manual: " << argv[1] << " cannot be written\n";
        return 1;
    }
    return 0;
}
