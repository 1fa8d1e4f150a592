// Outside text (server messages, file names) reaches the GBK helpers unchecked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace fuzz_gbk {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GbkToUtf8(text);
    GbkToUpper(text);
    XmlEscape(text);
    const size_t cut = GbkCutPos(text, size / 2);
    if (cut > size / 2) {
        __builtin_trap();
    }
    for (size_t at = 0; at < size; at = GbkNextPos(text, at)) {
    }
    GbkPrevPos(text, size);
    return 0;
}

}  // namespace fuzz_gbk
