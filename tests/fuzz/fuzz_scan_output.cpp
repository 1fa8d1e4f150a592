// Any bytes as the virus scanner's output, cut into lines as the runner cuts them: only
// "path: OK" and "path: NAME FOUND" lines make anything, and a found path is never empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dialog/notice/VirusDlg.h"

namespace fuzz_scan_output {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const size_t   end  = rest.find('\n');
        const ScanLine line = ParseScanLine(rest.substr(0, end));
        if (line.kind == ScanLine::Kind::Found && (line.path.empty() || line.name.empty())) {
            std::abort();
        }
        line.IsTrojan();
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return 0;
}

}  // namespace fuzz_scan_output
