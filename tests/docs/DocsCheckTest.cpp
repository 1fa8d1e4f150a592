// The README and the pages under docs/ against the checkout: every file or folder they name in
// backticks or links exists, every link between the pages resolves (anchors included), the
// sandbox's accounts and --param names and the settings.ini keys they list are the ones the code
// has (and every param the sandbox reads, every account name it compares, is listed), every state folder, dialog area and game-data folder stands in architecture.md's tables, whose includes
// columns say what the folders' files include, and the README stays under 200 lines. Fenced code blocks are commands, not names, and are skipped.
//
// A name in backticks is taken as a path of the checkout when it starts at one of the
// checkout's top folders (src/, tests/, docs/, ...) or when it is a bare file name of the code's
// kinds (.cpp, .h, .lua, ...), which must then exist somewhere in the checkout. Paths of the
// user's folders (record/, ~/.config/...), of the build (build/...) and of the game's own
// files (datas\dress.txt) are not the checkout's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

struct Page {
    fs::path                 path;     // inside the checkout, e.g. docs/playing.md
    std::vector<std::string> lines;    // without fenced code blocks
    std::vector<std::string> allLines;  // as written
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Page ReadPage(const fs::path& relative) {
    Page page;
    page.path = relative;
    std::istringstream in(ReadText(TestSourcePath(relative.string())));
    bool               fenced = false;
    for (std::string line; std::getline(in, line);) {
        page.allLines.push_back(line);
        if (line.starts_with("```")) {
            fenced = !fenced;
            continue;
        }
        page.lines.push_back(fenced ? std::string() : line);
    }
    return page;
}

// README.md and every page under docs/.
std::vector<Page> ReadPages() {
    std::vector<Page> pages{ReadPage("README.md")};
    std::vector<fs::path> docs;
    for (const fs::directory_entry& entry : fs::directory_iterator(TestSourcePath("docs"))) {
        if (entry.path().extension() == ".md") {
            docs.push_back(fs::path("docs") / entry.path().filename());
        }
    }
    std::sort(docs.begin(), docs.end());
    for (const fs::path& doc : docs) {
        pages.push_back(ReadPage(doc));
    }
    return pages;
}

const Page& FindPage(const std::vector<Page>& pages, const char* relative) {
    for (const Page& page : pages) {
        if (page.path == relative) {
            return page;
        }
    }
    ADD_FAILURE() << relative << " is missing";
    static const Page none;
    return none;
}

// The spans in backticks of a line.
std::vector<std::string> CodeSpans(const std::string& line) {
    std::vector<std::string> spans;
    size_t                   at = 0;
    while ((at = line.find('`', at)) != std::string::npos) {
        const size_t end = line.find('`', at + 1);
        if (end == std::string::npos) {
            break;
        }
        spans.push_back(line.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return spans;
}

// The cells of a table row, trimmed; empty for a line that is no row or a separator row.
std::vector<std::string> TableCells(const std::string& line) {
    if (!line.starts_with("|") || line.starts_with("|---") || line.starts_with("| ---")) {
        return {};
    }
    std::vector<std::string> cells;
    std::string              cell;
    bool                     code = false;
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '`') {
            code = !code;
        }
        if (c == '|' && !code) {
            const size_t first = cell.find_first_not_of(' ');
            const size_t last  = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

// The first cells' backticked names of the tables under the headings that contain `heading`.
std::vector<std::string> FirstColumnNames(const Page& page, const std::string& heading) {
    std::vector<std::string> names;
    bool                     inside = false;
    for (const std::string& line : page.lines) {
        if (line.starts_with("#")) {
            inside = line.find(heading) != std::string::npos;
            continue;
        }
        if (!inside) {
            continue;
        }
        const std::vector<std::string> cells = TableCells(line);
        if (cells.empty()) {
            continue;
        }
        for (const std::string& name : CodeSpans(cells[0])) {
            names.push_back(name);
        }
    }
    return names;
}

bool HasWildcard(const std::string& name) {
    return name.find('*') != std::string::npos;
}

bool MatchesWildcard(const std::string& pattern, const std::string& text) {
    if (pattern.empty()) {
        return text.empty();
    }
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= text.size(); ++skip) {
            if (MatchesWildcard(pattern.substr(1), text.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    return !text.empty() && pattern[0] == text[0] && MatchesWildcard(pattern.substr(1), text.substr(1));
}

// A path of the checkout, the last part of which may hold '*'.
bool CheckoutPathExists(const std::string& relative) {
    std::string trimmed = relative;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const fs::path path = TestSourcePath(trimmed);
    if (!HasWildcard(path.filename().string())) {
        return fs::exists(path);
    }
    if (!fs::is_directory(path.parent_path())) {
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path())) {
        if (MatchesWildcard(path.filename().string(), entry.path().filename().string())) {
            return true;
        }
    }
    return false;
}

// The checkout's files by name, for bare file names; the build and git folders left out.
const std::set<std::string>& CheckoutFileNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        const fs::path        root = TestSourcePath("");
        for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && it.depth() == 0 && (name == "build" || name == ".git")) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) {
                found.insert(name);
            }
        }
        return found;
    }();
    return names;
}

// A name that starts with '_' stands for the ending of file names (`_local.h`).
bool CheckoutHasFileNamed(const std::string& name) {
    if (!name.starts_with("_")) {
        return CheckoutFileNames().contains(name);
    }
    return std::any_of(CheckoutFileNames().begin(), CheckoutFileNames().end(),
                       [&name](const std::string& file) { return file.ends_with(name); });
}

// The checkout's top folders and files, where a named path must start to be the checkout's.
std::set<std::string> CheckoutTopNames() {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(TestSourcePath(""))) {
        const std::string name = entry.path().filename().string();
        if (name != "build" && name != ".git") {
            names.insert(name);
        }
    }
    return names;
}

const char* const CODE_EXTENSIONS[] = {".cpp", ".h", ".lua", ".md", ".cmake", ".sh", ".png",
                                       ".json", ".in"};

enum class NameKind { NotAPath, CheckoutPath, BareFileName };

NameKind KindOfName(const std::string& name, const std::set<std::string>& topNames) {
    static const std::regex pathLike(R"([A-Za-z0-9_.*/-]+)");
    if (!std::regex_match(name, pathLike)) {
        return NameKind::NotAPath;  // commands, in-game paths, placeholders, key=value
    }
    const size_t slash = name.find('/');
    if (slash != std::string::npos) {
        return topNames.contains(name.substr(0, slash)) ? NameKind::CheckoutPath
                                                        : NameKind::NotAPath;
    }
    for (const char* const extension : CODE_EXTENSIONS) {
        if (name.ends_with(extension) && name.size() > std::char_traits<char>::length(extension)) {
            return topNames.contains(name) ? NameKind::CheckoutPath : NameKind::BareFileName;
        }
    }
    return NameKind::NotAPath;
}

// GitHub's anchor of a heading: lower case, spaces to '-', other ASCII punctuation dropped.
std::string HeadingAnchor(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u) != 0 || c == '-' || c == '_') {
            anchor += static_cast<char>(u < 0x80 ? std::tolower(u) : u);
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

std::set<std::string> Anchors(const Page& page) {
    std::set<std::string> anchors;
    for (const std::string& line : page.lines) {
        if (line.starts_with("#")) {
            const size_t text = line.find_first_not_of('#');
            anchors.insert(HeadingAnchor(line.substr(line.find_first_not_of(' ', text))));
        }
    }
    return anchors;
}

// Lua source without its comments (a "--" outside a string to the end of the line).
std::string WithoutLuaComments(const std::string& text) {
    std::string out;
    char        quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            out += c;
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == quote) {
                quote = 0;
            }
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            out += '\n';
        } else {
            if (c == '"' || c == '\'') {
                quote = c;
            }
            out += c;
        }
    }
    return out;
}

// The sandbox's scripts: its entry and its areas.
std::string SandboxSource() {
    std::string    text = ReadText(TestSourcePath("tools/testserver/scripts/sandbox.lua"));
    const fs::path areas = TestSourcePath("tools/testserver/scripts/sandbox");
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(areas)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        text += "\n" + ReadText(file);
    }
    return text;
}

std::set<std::string> SandboxParams(const std::string& source) {
    std::set<std::string> params;
    static const std::regex use(R"(params\.([a-z_0-9]+))");
    for (std::sregex_iterator it(source.begin(), source.end(), use), end; it != end; ++it) {
        params.insert((*it)[1]);
    }
    return params;
}

// Every string literal of the client's sources.
std::set<std::string> SourceStringLiterals() {
    std::set<std::string> literals;
    const auto            keyChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
    };
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TestSourcePath("src"))) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        // Ten megabytes of sources: a plain scan, not a regular expression.
        const std::string text = ReadText(entry.path());
        for (size_t open = text.find('"'); open != std::string::npos;) {
            size_t close = open + 1;
            while (close < text.size() && keyChar(text[close])) {
                ++close;
            }
            if (close < text.size() && text[close] == '"' && close > open + 1) {
                literals.insert(text.substr(open + 1, close - open - 1));
                ++close;  // past the closing quote
            }
            open = text.find('"', close);
        }
    }
    return literals;
}

std::vector<std::string> SubfolderNames(const char* relative) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(TestSourcePath(relative))) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DocsCheck, NamedFilesAndFoldersExist) {
    const std::set<std::string> topNames = CheckoutTopNames();
    for (const Page& page : ReadPages()) {
        for (size_t i = 0; i < page.lines.size(); ++i) {
            for (const std::string& name : CodeSpans(page.lines[i])) {
                SCOPED_TRACE(page.path.string() + ":" + std::to_string(i + 1) + ": `" + name + "`");
                switch (KindOfName(name, topNames)) {
                    case NameKind::CheckoutPath:
                        EXPECT_TRUE(CheckoutPathExists(name)) << "no such file or folder";
                        break;
                    case NameKind::BareFileName:
                        EXPECT_TRUE(CheckoutHasFileNamed(name))
                            << "no file of that name in the checkout";
                        break;
                    case NameKind::NotAPath:
                        break;
                }
            }
        }
    }
}

TEST(DocsCheck, LinksBetweenThePagesResolve) {
    const std::vector<Page> pages = ReadPages();
    static const std::regex link(R"(\]\(([^)\s]+)\))");
    for (const Page& page : pages) {
        for (size_t i = 0; i < page.lines.size(); ++i) {
            const std::string& line = page.lines[i];
            for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
                const std::string target = (*it)[1];
                SCOPED_TRACE(page.path.string() + ":" + std::to_string(i + 1) + ": " + target);
                if (target.starts_with("http://") || target.starts_with("https://")) {
                    continue;
                }
                const size_t      hash   = target.find('#');
                const std::string file   = target.substr(0, hash);
                const fs::path    linked = file.empty()
                                               ? page.path
                                               : (page.path.parent_path() / file).lexically_normal();
                ASSERT_TRUE(fs::exists(TestSourcePath(linked.string()))) << "links to nothing";
                if (hash == std::string::npos) {
                    continue;
                }
                ASSERT_EQ(linked.extension(), ".md") << "an anchor in a file that is no page";
                EXPECT_TRUE(Anchors(ReadPage(linked)).contains(target.substr(hash + 1)))
                    << "no heading of " << linked << " has that anchor";
            }
        }
    }
}

TEST(DocsCheck, SandboxAccountsAndParamsAreTheSandboxs) {
    const std::vector<Page> pages   = ReadPages();
    const Page&             playing = FindPage(pages, "docs/playing.md");
    const std::string       source  = WithoutLuaComments(SandboxSource());
    const std::set<std::string> params = SandboxParams(source);

    const std::vector<std::string> accounts = FirstColumnNames(playing, "Sample accounts");
    EXPECT_GE(accounts.size(), 10u) << "the accounts' table was not found";
    for (const std::string& account : accounts) {
        SCOPED_TRACE("account `" + account + "`");
        const std::regex key("[{,]\\s*" + account + "\\s*=");
        EXPECT_TRUE(source.find("\"" + account + "\"") != std::string::npos ||
                    std::regex_search(source, key))
            << "the sandbox's scripts never name this account";
    }

    // And every account the sandbox compares the player's name with is in the table.
    static const std::regex compared(R"re((?:PROFILE_NICKNAME|account)\s*[~=]=\s*"([A-Za-z0-9_]+)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), compared), end; it != end; ++it) {
        SCOPED_TRACE("account `" + (*it)[1].str() + "`");
        EXPECT_TRUE(std::set<std::string>(accounts.begin(), accounts.end()).contains((*it)[1]))
            << "the sandbox treats it apart, the accounts' table of docs/playing.md lacks it";
    }

    const std::vector<std::string> documented = FirstColumnNames(playing, "Sandbox parameters");
    for (const std::string& name : documented) {
        SCOPED_TRACE("param `" + name + "`");
        EXPECT_TRUE(params.contains(name)) << "the sandbox reads no such param";
    }
    const std::set<std::string> listed(documented.begin(), documented.end());
    for (const std::string& name : params) {
        SCOPED_TRACE("param `" + name + "`");
        EXPECT_TRUE(listed.contains(name))
            << "the sandbox reads it, the parameters' table of docs/playing.md lacks it";
    }
    // A `--param NAME=VALUE` anywhere in the pages.
    static const std::regex use(R"(--param ([a-z_0-9]+)=)");
    for (const Page& page : pages) {
        for (const std::string& line : page.allLines) {
            for (std::sregex_iterator it(line.begin(), line.end(), use), end; it != end; ++it) {
                SCOPED_TRACE(page.path.string() + ": " + it->str());
                EXPECT_TRUE(params.contains((*it)[1])) << "the sandbox reads no such param";
            }
        }
    }
}

TEST(DocsCheck, SettingsKeysAreTheClients) {
    const std::vector<Page>     pages    = ReadPages();
    const std::set<std::string> literals = SourceStringLiterals();
    const std::vector<std::string> keys =
        FirstColumnNames(FindPage(pages, "docs/playing.md"), "settings.ini");
    EXPECT_GE(keys.size(), 10u) << "the settings' table was not found";
    static const std::regex numbered(R"((.+_)[0-9]+)");
    for (const std::string& key : keys) {
        SCOPED_TRACE("setting `" + key + "`");
        std::smatch parts;
        // "web_page_0" … "web_page_12": the code builds them from their prefix.
        const bool known = literals.contains(key) ||
                           (std::regex_match(key, parts, numbered) && literals.contains(parts[1]));
        EXPECT_TRUE(known) << "no source file names this key";
    }
}

TEST(DocsCheck, ArchitectureListsEveryStateDialogAndGameDataFolder) {
    const std::vector<Page> pages = ReadPages();
    const Page&             page  = FindPage(pages, "docs/architecture.md");
    std::set<std::string>   rows;
    for (const std::string& line : page.lines) {
        const std::vector<std::string> cells = TableCells(line);
        if (!cells.empty()) {
            for (const std::string& name : CodeSpans(cells[0])) {
                rows.insert(name);
            }
        }
    }
    for (const char* const parent : {"src/state", "src/dialog", "src/gamedata"}) {
        for (const std::string& folder : SubfolderNames(parent)) {
            const std::string name = std::string(parent) + "/" + folder + "/";
            SCOPED_TRACE(name);
            EXPECT_TRUE(rows.contains(name)) << "missing from the tables of docs/architecture.md";
        }
    }
}

namespace {

// The folders that the files under src/<folder> include by `#include "<prefix><name>/`, and
// "root" for a header of src/ itself when `prefix` is empty.
std::set<std::string> IncludedFolders(const std::string& folder, const std::string& prefix) {
    std::set<std::string> included;
    const std::string     own = fs::path(folder).parent_path().filename().string();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TestSourcePath(folder))) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::istringstream in(ReadText(entry.path()));
        for (std::string line; std::getline(in, line);) {
            const std::string start = "#include \"" + prefix;
            if (!line.starts_with(start)) {
                continue;
            }
            const std::string rest  = line.substr(start.size());
            const size_t      slash = rest.find('/');
            const size_t      quote = rest.find('"');
            if (slash != std::string::npos && slash < quote) {
                const std::string name = rest.substr(0, slash);
                if (name != own && fs::is_directory(TestSourcePath("src/" + prefix + name))) {
                    included.insert(name);
                }
            } else if (prefix.empty() && quote != std::string::npos &&
                       fs::exists(TestSourcePath("src/" + rest.substr(0, quote)))) {
                included.insert("root");
            }
        }
    }
    return included;
}

}  // namespace

TEST(DocsCheck, ArchitectureIncludesAreTheCodes) {
    const std::vector<Page> pages = ReadPages();
    const Page&             page  = FindPage(pages, "docs/architecture.md");
    static const std::regex library(R"(src/([A-Za-z0-9_]+)/)");
    static const std::regex state(R"(src/state/([a-z_0-9]+)/)");
    size_t                  checked = 0;
    for (const std::string& line : page.lines) {
        const std::vector<std::string> cells = TableCells(line);
        if (cells.size() < 4) {
            continue;  // the dialog areas' rows have no includes column
        }
        const std::vector<std::string> first = CodeSpans(cells[0]);
        if (first.size() != 1) {
            continue;
        }
        const bool isLibrary = std::regex_match(first[0], library);
        if (!isLibrary && !std::regex_match(first[0], state)) {
            continue;
        }
        SCOPED_TRACE(first[0]);
        // The last cell: folder names in backticks, "root" for the headers of src/ itself.
        const std::string&    cell = cells.back();
        std::set<std::string> listed;
        for (const std::string& name : CodeSpans(cell)) {
            listed.insert(name);
        }
        if (std::regex_search(cell, std::regex(R"((^|[^`])\broot\b)"))) {
            listed.insert("root");
        }
        const std::set<std::string> code = IncludedFolders(first[0], isLibrary ? "" : "state/");
        for (const std::string& name : code) {
            EXPECT_TRUE(listed.contains(name)) << "its files include " << name << "; the table says not";
        }
        for (const std::string& name : listed) {
            EXPECT_TRUE(code.contains(name)) << "the table says it includes " << name << "; no file does";
        }
        ++checked;
    }
    EXPECT_GE(checked, 30u) << "the folders' tables were not found";
}

TEST(DocsCheck, ReadmeStaysUnder200Lines) {
    const Page readme = ReadPage("README.md");
    EXPECT_LT(readme.allLines.size(), 200u);
}
