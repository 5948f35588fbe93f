#include "ReplayTrace.h"

#include <fstream>
#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "brisko-replay: takes at most one trace file (see --help)\n";
        return 2;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << replayTraceHelp;
        return 0;
    }
    if (argc == 1)
        return replayTrace(std::cin, std::cout, std::cerr);

    std::ifstream file(argv[1]);
    if (!file) {
        std::cerr << "brisko-replay: cannot open " << argv[1] << '\n';
        return 2;
    }
    return replayTrace(file, std::cout, std::cerr);
}
