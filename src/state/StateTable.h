#pragma once

// The table of the game's states: the class each state id builds. The state manager reads it
// once when it starts, so it names no state itself; a state that lands adds its row here.

#include <cstdint>
#include <memory>
#include <span>

class IState;

struct GameStateRow {
    int32_t     id;
    const char* className;
    std::unique_ptr<IState> (*make)();
};

// The rows in id order. Ids without a row (5, 21, 22, 28) have no state: switching there
// leaves the client without a state object.
std::span<const GameStateRow> GameStateTable();
