#pragma once

// Makes the pack's text tables from their UTF-8 sources in content/: plain tables are
// converted to GBK line by line; the item texts become proifo.idx and proifo.dat; a song list
// becomes a "Songlist.dat"; a typed table source becomes a ".dom" file.

#include <string>
#include <string_view>

// The table in GBK; false with a message naming the line that GBK cannot hold.
bool TableToGbk(std::string_view utf8, std::string& gbk, std::string& error);

// Source lines "code text" (the text is the rest of the line, '#' starts a comment line) to
// the index (int32 count, then the codes) and the 128-byte records. False with a message for a
// bad code or a text longer than 127 GBK bytes.
bool BuildProifo(std::string_view utf8, std::string& index, std::string& records,
                 std::string& error);

// Source lines "number inputKind bpm seconds level music icon title" ('#' starts a comment line;
// the title is the rest of the line) to a song list: a uint16 count and 756-byte records. False
// with a message naming the line for a bad field or a name too long for its field.
bool BuildSongList(std::string_view utf8, std::string& out, std::string& error);

// A typed table source ('#' starts a comment line; cells are separated by '|' and trimmed): a
// line of column names, a line of types ("int", "float", "string" or any other, which the
// client skips), then one line per row, in GBK as a ".dom" file. For "music.dom" and
// "Step_Info.dom" (by tableName, letter case aside) the record must have the size and the
// fields at the bytes the client reads. False with a message naming the line and column.
bool BuildDomTable(std::string_view utf8, std::string_view tableName, std::string& out,
                   std::string& error);

// A layout's numbered controls from a list: each line "<!-- numbered NAME -->" of the layout is
// replaced by block NAME of the list, written once per number. A block opens with
// "repeat NAME FIRST LAST COLUMNS DX DY" and closes with "end"; in its lines "%d" is the number
// and "{x:N}" and "{y:N}" are coordinates moved DX per column and DY per row of the number's
// place. '#' starts a comment line outside the blocks. False with a message for a bad header,
// an unclosed block, or a marker that names no block.
bool ExpandNumberedControls(std::string_view layout, std::string_view list, std::string& out,
                            std::string& error);

// The house decoration tables ('#' starts a comment line): "section N" (1, 2, 3 in this order)
// opens a section, then one line per entry "id currency price name" (currency 0 M coins, any
// other G coins; the name is the rest of the line) to "CohabitHouseSet.dat": int32 version 100,
// then per section int32 id, int32 count and 41-byte entries (int32 id, byte currency, int32
// price, 32-byte GBK name). False with a message naming the line for a bad field, a section out
// of order or a name whose GBK needs more than 31 bytes.
bool BuildCohabitHouseSet(std::string_view utf8, std::string& out, std::string& error);

// Source lines "section | name | popularity | price | description" (sections 1 to 6, '#' starts
// a comment line) to ".\FamilyShop.dat": int32 100, then each section's number, count and
// 168-byte records in file order. False with a message naming the line.
bool BuildFamilyShop(std::string_view utf8, std::string& out, std::string& error);

// "header VERSION", then "activity id | name | start | end | level | kind | from | to" lines,
// each followed by its "prize amount | female item | male item | kind-1 | kind-2" lines, to the
// activity-prize cache file the server sends (2089): the 10-byte version, the activity count,
// then each 645-byte activity record with its 45-byte prize records.
bool BuildActPrizeFile(std::string_view utf8, std::string& out, std::string& error);
