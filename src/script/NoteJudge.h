#pragma once

// What the note engine asks of its judge: the grade of a hit from its distance in ticks. The
// judge script (a Lua text from the server) answers in the client; tests use their own judge.
// A judge that cannot answer gives grade 0 and leaves the lucky byte as it was.

#include <cstdint>

class IJudgeScript {
public:
    virtual ~IJudgeScript() = default;

    // Grades 4 and 3 hit, 2 hits but breaks the chain, 1 and 0 miss. `lucky` is the frame's
    // lucky byte, which the script may change.
    virtual int32_t ChooseJudgeResult(int32_t distance, uint8_t& lucky, int32_t lane, uint8_t mark,
                                      uint8_t markUsed, uint8_t fade, int32_t mode)        = 0;
    virtual int32_t ChooseDrumJudgeResult(int32_t distance, uint8_t& lucky, uint8_t boost) = 0;
    virtual int32_t ChooseMoveupJudgeResult(int32_t distance, int32_t lane)                = 0;
    virtual bool    IsAutoPlay() const                                                     = 0;
};
