#pragma once

// The agency record of the star data: one owner's stars, filed by name, id and state.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VevivStarData.h"

struct CVevivStarData::Agency {
    std::string                                            owner;
    std::map<std::string, std::unique_ptr<CVevivStarInfo>> stars;  // byte order, as strcmp
    std::map<int32_t, std::string>                         namesById;
    StateIndex                                             namesByState;  // equal states in order
    std::optional<StateIndex::iterator>                    enumCursor;    // NextStarOfState
    std::optional<StateIndex::iterator>                    browseCursor;  // left and right
};
