/*
 * Turns the build's constant arrays into the two table objects that avatar code reads. The motion
 * name table is built on first request and stays unchanged afterwards, while the item effect
 * tables sit behind one owning pointer that can be replaced. LoadItemEffectTables fills that
 * pointer and reads it back to judge the result. A getter call that comes first installs an empty
 * set, so it has something to refer to.
 */
#include "avatar/BuiltInTables.h"

// The library's and the model's view of the built-in arrays, and the installed item effect
// tables. The arrays were checked when the build wrote them; here they are only laid out.

const MotionNameTable& BuiltInMotionNameTable() {
    static const MotionNameTable table = [] {
        MotionNameTable                    t;
        const std::span<const char* const> names = BuiltInMotionNames();
        for (const BuiltInMotionList& list : BuiltInMotionLists()) {
            MotionNameTable::Names* into = nullptr;
            switch (list.group) {
                case BuiltInMotionList::Male:
                    into = &t.male.at(list.set);
                    break;
                case BuiltInMotionList::Female:
                    into = &t.female.at(list.set);
                    break;
                case BuiltInMotionList::Pet:
                    into = &t.pet.at(list.set).at(list.action);
                    break;
                case BuiltInMotionList::Baby:
                    into = &t.baby.at(list.set).at(list.action);
                    break;
                case BuiltInMotionList::Fairy:
                    into = &t.fairy.at(list.set).at(list.action);
                    break;
            }
            // Names are appended in array order, so a list with first 10 and count 3 adds names
            // 10, 11 and 12, and two lists for the same slot join up.
            for (const char* name : names.subspan(list.first, list.count)) {
                into->emplace_back(name);
            }
        }
        for (const BuiltInStem& stem : BuiltInMotionStems()) {
            t.stems[stem.kind] = stem.name;
        }
        return t;
    }();
    return table;
}

std::unique_ptr<CItemEffectTables> BuiltInItemEffectTables() {
    std::vector<SubModelRow> subModels;
    subModels.reserve(BuiltInSubModels().size());
    for (const BuiltInSubModel& row : BuiltInSubModels()) {
        subModels.push_back({row.kind, row.code, row.wearer, row.build, row.skeleton, row.mesh,
                             row.motion, row.motionSet});
    }
    return CItemEffectTables::FromRows(BuiltInEffectSelect(), BuiltInEffectPlace(),
                                       BuiltInEffectCreate(), std::move(subModels));
}

namespace {
std::unique_ptr<CItemEffectTables>& InstalledTables() {
    static std::unique_ptr<CItemEffectTables> tables;
    return tables;
}
}  // namespace

bool LoadItemEffectTables() {
    SetItemEffectTables(BuiltInItemEffectTables());
    const CItemEffectTables& tables = GetItemEffectTables();
    // One empty table out of the four makes the result false, yet the tables stay installed.
    return tables.CountSelectPairs() != 0 && !tables.GetPlaceSteps().empty() &&
           !tables.GetCreateRows().empty() && !tables.GetSubModels().empty();
}

const CItemEffectTables& GetItemEffectTables() {
    std::unique_ptr<CItemEffectTables>& tables = InstalledTables();
    if (tables == nullptr) {
        tables = CItemEffectTables::FromRows({}, {}, {}, {});
    }
    return *tables;
}

void SetItemEffectTables(std::unique_ptr<CItemEffectTables> tables) {
    // The previous tables are destroyed here, so a reference from GetItemEffectTables must not be
    // kept across this call.
    InstalledTables() = std::move(tables);
}
