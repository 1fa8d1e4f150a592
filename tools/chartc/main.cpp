// chartc: compiles a text chart to its container.
//   chartc <chart.txt> <out> [--own] [--header <out.hdr>] [--key-a N] [--key-b N]
// The server form (default) writes the file and, with --header, the 84-byte header that the
// server sends with the game start; --own writes the tutorial form with the header inside.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ChartCompiler.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: chartc <chart.txt> <out> [--own] [--header <file>] "
                     "[--key-a N] [--key-b N]\n");
        return 2;
    }
    bool        own = false;
    std::string headerPath;
    uint32_t    keyA = CHARTC_DEFAULT_KEY_A, keyB = CHARTC_DEFAULT_KEY_B;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--own") {
            own = true;
        } else if (arg == "--header" && i + 1 < argc) {
            headerPath = argv[++i];
        } else if ((arg == "--key-a" || arg == "--key-b") && i + 1 < argc) {
            (arg == "--key-a" ? keyA : keyB) =
                static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else {
            std::fprintf(stderr, "chartc: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "chartc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    STextChart        chart;
    std::string       error;
    if (!ParseTextChart(text, chart, error)) {
        std::fprintf(stderr, "chartc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> payload = BuildChartPayload(chart);
    if (own) {
        const std::vector<uint8_t> file = WrapOwnContainer(std::move(payload), keyA, keyB);
        return WriteOutputFile(argv[2], file.data(), file.size()) ? 0 : 1;
    }
    const SServerContainer container = WrapServerContainer(std::move(payload), keyA, keyB);
    if (!WriteOutputFile(argv[2], container.file.data(), container.file.size())) {
        return 1;
    }
    if (!headerPath.empty() &&
        !WriteOutputFile(headerPath, container.header.data(), container.header.size())) {
        return 1;
    }
    return 0;
}
