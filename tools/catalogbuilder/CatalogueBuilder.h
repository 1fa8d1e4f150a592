#pragma once

// Makes the sandbox's shop catalogue and the sample player's owned items from their UTF-8
// source in content/: a Lua chunk that sets the table CATALOGUE, with every text already in
// GBK (written as escapes, so the chunk itself is plain ASCII).
//
// Source lines ('#' starts a comment line; a name is the rest of its line):
//   stamp N
//   item ID CODE CURRENCY PRICE DAYS FORSALE NAME   the name with its markers ("最新%夹克")
//   set CODE C1 C2 C3 C4 C5 C6                    the six items of a set offered as CODE
//   owned CODE COUNT CURRENCY VALIDITY NAME        validity is one word ("永久", "30天")

#include <string>
#include <string_view>

// False with a message naming the line for a line that does not parse, a text GBK cannot hold
// or a name longer than its field (49 bytes, validity 20).
bool BuildSandboxCatalogue(std::string_view utf8, std::string& lua, std::string& error);
