#include "testserver/OutputLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutputLine, PeersTextCannotDriveTheTerminalOrStartALine) {
    const struct {
        std::string line, printed;
    } cases[] = {
        {"client 1: passed", "client 1: passed"},
        {"a\tb", "a\tb"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"x\nrun passed", "x\\x0Arun passed"},
        {"x\rrun passed", "x\\x0Drun passed"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"del\x7f", "del\\x7F"},
        {"舞者 ok", "舞者 ok"},                          // UTF-8 as it is
        {"\xce\xe8\xd5\xdf", "\\xCE\\xE8\\xD5\\xDF"},    // GBK bytes, not UTF-8
        {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},             // a C1 control (CSI) in UTF-8
        {"\x9b" "31m", "\\x9B31m"},                      // the same as one byte
        {"\xc0\xaf", "\\xC0\\xAF"},                      // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},             // a surrogate
        {"\xe8\x88", "\\xE8\\x88"},                      // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        EXPECT_EQ(EscapeOutputLine(c.line), c.printed);
    }
}

}  // namespace
