// packbuilder: makes an archive from folder trees.
//   packbuilder [--plain] [--volume-size BYTES] [--patch NUMBER FOLDER]... OUT_FOLDER FOLDER
// FOLDER is the archive root: its file "UI/Login.xml" becomes the entry UI\LOGIN.XML. Each
// --patch tree goes into the patch volume Data/Datas_pNUMBER.sac and replaces the base entries
// of the same names.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "PackBuilder.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: packbuilder [--plain] [--volume-size BYTES] [--patch NUMBER FOLDER]... "
            "OUT_FOLDER FOLDER\n");
    return 2;
}

// Takes a whole decimal number and nothing after it: "12k" stops at the k and is refused, and
// empty text is refused because `end` has not moved. errno is cleared first, since strtoull sets
// it on overflow but does not reset it on success.
bool ParseNumber(const char* text, uint64_t& value) {
    char* end = nullptr;
    errno     = 0;
    value     = strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    EntryStore                                    store       = EntryStore::Scrambled;
    // Zero stands for "not given". The option refuses zero itself, so the two cannot be confused,
    // and the builder then keeps its own default.
    uint64_t                                      volumeLimit = 0;
    std::vector<std::pair<uint32_t, std::string>> patches;
    std::vector<std::string>                      positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg    = argv[i];
        uint64_t          number = 0;
        if (arg == "--plain") {
            store = EntryStore::Plain;
        } else if (arg == "--volume-size" && i + 1 < argc) {
            if (!ParseNumber(argv[++i], volumeLimit) || volumeLimit == 0) {
                return Usage();
            }
        } else if (arg == "--patch" && i + 2 < argc) {
            // The upper bound is checked on the 64-bit value, before the cast below could cut it
            // down to a different patch number.
            if (!ParseNumber(argv[i + 1], number) || number == 0 || number > UINT32_MAX) {
                return Usage();
            }
            patches.emplace_back(static_cast<uint32_t>(number), argv[i + 2]);
            // Steps over the number and the folder, so that neither is taken for a positional
            // argument.
            i += 2;
        } else if (arg.rfind("--", 0) == 0) {
            // Also catches a known option whose values are missing, because the branches above
            // need enough arguments left to match.
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }

    CPackBuilder builder;
    if (volumeLimit != 0) {
        builder.SetVolumeLimit(volumeLimit);
    }
    std::string error;
    // The trees are added after all arguments are read, so --plain holds for the base and the
    // patches wherever it stands on the line. The second positional argument is the source, the
    // first the output.
    if (!builder.AddTree(positional[1], store, 0, &error)) {
        fprintf(stderr, "packbuilder: %s\n", error.c_str());
        return 1;
    }
    // In command line order: when two patch trees hold the same name, the later one supplies the
    // entry.
    for (const auto& [number, folder] : patches) {
        if (!builder.AddTree(folder, store, number, &error)) {
            fprintf(stderr, "packbuilder: %s\n", error.c_str());
            return 1;
        }
    }
    if (!builder.Write(positional[0], &error)) {
        fprintf(stderr, "packbuilder: %s\n", error.c_str());
        return 1;
    }
    printf("packbuilder: %zu entries written to %s\n", builder.GetEntryCount(),
           positional[0].c_str());
    return 0;
}
