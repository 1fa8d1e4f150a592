#pragma once

// A reply's result code and the text the client shows for it. Most answers of the server are
// told apart by one number, and the screens that read them keep a small table each; one row type
// and one lookup let those tables read as rows only. The lookup stops at the first row with the
// code, so a table lists the rows that must win first; a code without a row shows nothing, and
// what to show instead stays with the caller.

#include <cstdint>
#include <span>

struct CodeText {
    int32_t     code;
    const char* text;  // in the encoding the table's owner boxes it from
};

// The text of the first row with the code; null where the table has none.
constexpr const char* TextForCode(std::span<const CodeText> table, int32_t code) {
    for (const CodeText& row : table) {
        if (row.code == code) {
            return row.text;
        }
    }
    return nullptr;
}
