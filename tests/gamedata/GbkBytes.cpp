/*
 * Converts a UTF-8 text to GBK in one iconv call, and throws when iconv offers no such conversion
 * or cannot convert the whole text.
 */
#include "GbkBytes.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

std::string IconvGbk(std::string_view utf8) {
    const iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv has no GBK");
    }
    std::vector<char> in(utf8.begin(), utf8.end());
    // Two bytes per input byte plus four exceed what GBK needs, so lack of room cannot fail the
    // call.
    std::vector<char> out(utf8.size() * 2 + 4);
    char*             src     = in.data();
    size_t            srcLeft = in.size();
    char*             dst     = out.data();
    size_t            dstLeft = out.size();
    const size_t      rc      = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || srcLeft != 0) {
        throw std::runtime_error("text has no GBK form");
    }
    return std::string(out.data(), out.size() - dstLeft);
}
