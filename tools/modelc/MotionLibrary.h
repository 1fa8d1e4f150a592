#pragma once

// Every motion the client's motion library lists, made from a few motion sources: a kinds table
// says on which skeleton and into which pack folder each list's motions go and which source a
// name's kind is made from. Each name plays its source a little larger or smaller, by a
// fraction its own name chooses, so that the many names of one kind do not all move alike.
//
// Kinds table (paths name files beside it, '#' starts a comment):
//   list LIST SKELETON FOLDER [MOTION]   LIST is cat-m, cat-w, pet, baby or fairy; MOTION, if
//                                        given, makes every name of the list
//   make PATTERN MOTION                  names matching PATTERN ('*' any text) are made from
//                                        MOTION.motion; the first matching line wins
// Keys of bones a skeleton lacks are left out, so one source serves small skeletons too.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Reads a source beside the kinds table by its file name; nullopt when it cannot.
using MotionSourceReader = std::function<std::optional<std::string>(const std::string& name)>;

// Pack path ("Motion/wrest0056.mot") -> bytes of every name of `library` (the motionlib.txt
// text); false with the reason, naming the line or the name, when a name has no kind or a
// source is missing or wrong.
bool BuildMotionLibrary(std::string_view library, std::string_view kinds,
                        const MotionSourceReader& read, std::map<std::string, std::string>* files,
                        std::string* error);

// Whether `name` matches `pattern`, where '*' stands for any text.
bool MotionNameMatches(std::string_view pattern, std::string_view name);
