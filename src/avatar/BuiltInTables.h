#pragma once

// The avatar tables as constant arrays of the program: the motion library's names and the item
// effect tables. The build writes them (tools/avatartablec) from the text tables of
// content/avatar, checked by the same readers the tests use, so no file is read for them at run
// time and an installation cannot lack them.

#include <cstdint>
#include <span>

#include "avatar/ItemEffectTables.h"
#include "avatar/MotionNameTable.h"

// One list of the motion table: `count` names of the name array from `first`.
struct BuiltInMotionList {
    enum Group : uint8_t { Male, Female, Pet, Baby, Fairy };
    Group    group;
    uint8_t  set;  // the category for the male and female lists
    uint8_t  action;
    uint16_t first, count;
};

struct BuiltInStem {
    uint32_t    kind;
    const char* name;
};

struct BuiltInSubModel {
    SubModelKind   kind;
    int32_t        code;
    SubModelWearer wearer;
    SubModelBuild  build;
    const char*    skeleton;
    const char*    mesh;
    const char*    motion;  // "" none
    int32_t        motionSet;
};

// What the build wrote (BuiltInTables_gen.cpp).
std::span<const char* const>       BuiltInMotionNames();
std::span<const BuiltInMotionList> BuiltInMotionLists();
std::span<const BuiltInStem>       BuiltInMotionStems();
std::span<const SelectPair>        BuiltInEffectSelect();
std::span<const PlaceStep>         BuiltInEffectPlace();
std::span<const CreateRow>         BuiltInEffectCreate();
std::span<const BuiltInSubModel>   BuiltInSubModels();

// The tables made of those arrays.
const MotionNameTable&             BuiltInMotionNameTable();
std::unique_ptr<CItemEffectTables> BuiltInItemEffectTables();
