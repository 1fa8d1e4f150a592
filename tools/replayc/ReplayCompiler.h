#pragma once

// The replay compiler: a replay file of any tag and layout from a text, for test fixtures and
// for the sample replays. One statement a line, '#' to the end of a line is a comment:
//
//   tag N                      the file's tag, 1..13 (13 when not given)
//   info FIELD VALUE...        game-info fields: players, seat, scene, song, teammode, playkind,
//                              roommode (2: a pet show), room (the rest of the line), time
//                              (yy mm dd hh mm ss), beat, seed, layout (byte 43), family
//                              (the six family seats)
//   music ROUND ID             the music of a round; "rounds" is how many
//   rounds N
//   position SEAT X Y Z        the seat's avatar position
//   couple INDEX SEAT, heart COUPLE PATTERN, timebase MS
//   step SEAT GROUP TICK DURATION SCORE LIFE ROUND
//   event SEAT KIND TIME [P1 P2 P3 P4 B1 B2 B3 P5 P6]   a value "f:1.5" is a float's bits
//   pet KIND BYTE              the recorded pet
//   player SEAT NAME GENDER LEVEL
//   worn SEAT SLOT CODE, trail SEAT CODE, style SEAT FLAG1 FLAG2
//   playerpet SEAT KIND NAME STAGE, baby SEAT KIND NAME
//   snapshot LIST, record      beat-battle move records (each filled with its own index)
//   kxsnapshot LIST MS KEY..., kxrecord MS KEY...   a move the rules showed at song time MS
//
// The layout follows the tag and the file date, as the readers choose it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> CompileReplay(std::string_view text, int32_t fileDate,
                                         std::string* error);
