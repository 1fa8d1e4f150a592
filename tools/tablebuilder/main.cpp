// tablebuilder gbk SOURCE TABLE...         UTF-8 tables to their GBK forms, a pair each
// tablebuilder proifo SOURCE INDEX RECORDS the item texts to proifo.idx and proifo.dat
// tablebuilder songlist SOURCE LIST        a song list to its "Songlist.dat"
// tablebuilder dom SOURCE TABLE            a typed table source to its ".dom" file
// tablebuilder layout LAYOUT LIST OUT      a layout with its numbered controls, in GBK
// tablebuilder houseset SOURCE TABLE       the house decorations to "CohabitHouseSet.dat"
// tablebuilder familyshop SOURCE FILE      the family shop catalogue to its "FamilyShop.dat"
// tablebuilder actprize SOURCE FILE        the activity list to the prize cache file

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TableBuilder.h"

namespace {

bool ReadAll(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Through a temporary file, so a failed run never leaves half a table.
bool WriteAll(const char* path, const std::string& bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path temporary = target.string() + ".tmp";
    std::filesystem::create_directories(target.parent_path().empty() ? "." : target.parent_path());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, target, ec);
    return !ec;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "tablebuilder: %s\n", text.c_str());
    return 1;
}

// Each pair of paths from `first` on, one process for them all: starting the tool costs more
// than a table does.
int TablesToGbk(int argc, char** argv, int first) {
    for (int at = first; at + 1 < argc; at += 2) {
        std::string source, gbk, error;
        if (!ReadAll(argv[at], source)) {
            return Fail(std::string("cannot read ") + argv[at]);
        }
        if (!TableToGbk(source, gbk, error)) {
            return Fail(std::string(argv[at]) + ": " + error);
        }
        if (!WriteAll(argv[at + 1], gbk)) {
            return Fail(std::string("cannot write ") + argv[at + 1]);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "gbk" && argc >= 4 && argc % 2 == 0) {
        return TablesToGbk(argc, argv, 2);
    }
    std::string source;
    if ((command == "proifo" && argc == 5) || (command == "songlist" && argc == 4) ||
        (command == "dom" && argc == 4) || (command == "layout" && argc == 5) ||
        (command == "houseset" && argc == 4) || (command == "familyshop" && argc == 4) ||
        (command == "actprize" && argc == 4)) {
        if (!ReadAll(argv[2], source)) {
            return Fail(std::string("cannot read ") + argv[2]);
        }
    } else {
        return Fail(
            "usage: tablebuilder gbk SOURCE TABLE... | proifo SOURCE INDEX RECORDS | "
            "songlist SOURCE LIST | dom SOURCE TABLE | layout LAYOUT LIST OUT | "
            "houseset SOURCE TABLE | familyshop SOURCE FILE | actprize SOURCE FILE");
    }
    std::string error;
    if (command == "songlist") {
        std::string list;
        if (!BuildSongList(source, list, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[3], list) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "actprize") {
        std::string file;
        if (!BuildActPrizeFile(source, file, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[3], file) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "familyshop") {
        std::string file;
        if (!BuildFamilyShop(source, file, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[3], file) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "dom") {
        std::string table;
        if (!BuildDomTable(source, argv[3], table, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[3], table) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "houseset") {
        std::string table;
        if (!BuildCohabitHouseSet(source, table, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[3], table) ? 0 : Fail(std::string("cannot write ") + argv[3]);
    }
    if (command == "layout") {
        std::string list, expanded, gbk;
        if (!ReadAll(argv[3], list)) {
            return Fail(std::string("cannot read ") + argv[3]);
        }
        if (!ExpandNumberedControls(source, list, expanded, error) ||
            !TableToGbk(expanded, gbk, error)) {
            return Fail(std::string(argv[2]) + ": " + error);
        }
        return WriteAll(argv[4], gbk) ? 0 : Fail(std::string("cannot write ") + argv[4]);
    }
    std::string index, records;
    if (!BuildProifo(source, index, records, error)) {
        return Fail(std::string(argv[2]) + ": " + error);
    }
    if (!WriteAll(argv[3], index) || !WriteAll(argv[4], records)) {
        return Fail("cannot write the item texts");
    }
    return 0;
}
