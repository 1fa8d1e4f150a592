#include "TableBuilder.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Gbk.h"

namespace {

constexpr size_t kProifoRecordBytes = 128;

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

void AppendInt32(std::string& out, int32_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

bool TableToGbk(std::string_view utf8, std::string& gbk, std::string& error) {
    gbk.clear();
    size_t number = 0;
    for (const std::string_view line : SplitLines(utf8)) {
        ++number;
        const std::optional<std::string> converted = Utf8ToGbk(line);
        if (!converted) {
            error = "line " + std::to_string(number) + " has no GBK form";
            return false;
        }
        gbk += *converted;
        gbk += '\n';
    }
    return true;
}

bool BuildProifo(std::string_view utf8, std::string& index, std::string& records,
                 std::string& error) {
    std::string codes;
    records.clear();
    int32_t count  = 0;
    size_t  number = 0;
    for (std::string_view line : SplitLines(utf8)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::string      where    = "line " + std::to_string(number);
        const size_t           blank    = line.find(' ');
        uint32_t               code     = 0;
        const std::string_view codeText = line.substr(0, blank);
        const auto [end, ec] =
            std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
        if (ec != std::errc() || end != codeText.data() + codeText.size()) {
            error = where + ": the code is not a number";
            return false;
        }
        const std::string_view text = blank == std::string_view::npos ? "" : line.substr(blank + 1);
        const std::optional<std::string> gbk = Utf8ToGbk(text);
        if (!gbk || gbk->size() >= kProifoRecordBytes) {
            error = where + ": the text needs GBK and at most 127 bytes";
            return false;
        }
        AppendInt32(codes, static_cast<int32_t>(code));
        std::string record(kProifoRecordBytes, '\0');
        record.replace(0, gbk->size(), *gbk);
        records += record;
        ++count;
    }
    index.clear();
    AppendInt32(index, count);
    index += codes;
    return true;
}
