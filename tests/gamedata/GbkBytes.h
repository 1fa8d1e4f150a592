#pragma once

// GBK bytes of a UTF-8 text computed with iconv directly, independent of the client's Gbk()
// cache, so that the tables are checked against a second conversion.

#include <string>
#include <string_view>

std::string IconvGbk(std::string_view utf8);
