// The own stars' clothes: bought items, the default dress of each gender and what the star
// record dialog puts on and takes off (acting on its selected star).

#include "VevivStarData_local.h"

namespace {

// A part (kind % 100: 0 head, 1 coat, 2 pants, 3 shoes) to its worn slot; -1 for the others.
// The dress tabs, the default dress and the agency scene all number parts so.
int32_t StarSlotOfKind(int32_t kind) {
    constexpr int32_t kSlots[] = {1, 2, 3, 5};
    const int32_t     part     = kind % 100;
    return part >= 0 && part < 4 ? kSlots[part] : -1;
}

bool StarKindMatches(int32_t itemKind, int32_t kind) {
    return kind == CVevivStarData::ANY_KIND || itemKind % 100 == kind;
}

}  // namespace

void CVevivStarData::ClearAllStarItems() {
    if (Agency* const agency = OwnAgency()) {
        for (auto& [name, star] : agency->stars) {
            star->items.clear();
        }
    }
}

void CVevivStarData::SetStarItem(const std::string& name, int32_t kind, int32_t code, int32_t worn,
                                 int32_t days) {
    CVevivStarInfo* const star = FindStar(m_ownOwner, name);
    if (star == nullptr) {
        return;
    }
    const int32_t slot = StarSlotOfKind(kind);
    if (worn == 1 && slot >= 0) {
        star->worn[static_cast<size_t>(slot)] = code;
    }
    UpdateStarItem(*star, kind, code, worn, days);
}

void CVevivStarData::UpdateStarItem(CVevivStarInfo& star, int32_t kind, int32_t code, int32_t worn,
                                    int32_t days) {
    for (CVevivStarItem& item : star.items) {
        if (item.code == code) {
            item = {kind, code, worn, days};
            return;
        }
    }
    star.items.push_back({kind, code, worn, days});
}

bool CVevivStarData::GetStarItemsOfKind(int32_t index, int32_t kind,
                                        std::vector<CVevivStarItem>& out) const {
    if (const CVevivStarInfo* const star = OwnStarAt(index)) {
        for (const CVevivStarItem& item : star->items) {
            if (kind == ANY_KIND || item.kind == kind) {
                out.push_back(item);
            }
        }
    }
    return !out.empty();
}

bool CVevivStarData::GetStarItemsByWorn(int32_t index, int32_t kind, int32_t worn,
                                        std::vector<CVevivStarItem>& out) const {
    out.clear();
    const CVevivStarInfo* const star = OwnStarAt(index);
    return star != nullptr && GetStarItemsByWorn(*star, kind, worn, out);
}

bool CVevivStarData::GetStarItemsByWorn(const CVevivStarInfo& star, int32_t kind, int32_t worn,
                                        std::vector<CVevivStarItem>& out) {
    out.clear();
    for (const CVevivStarItem& item : star.items) {
        if (item.worn == worn && StarKindMatches(item.kind, kind)) {
            out.push_back(item);
        }
    }
    return !out.empty();
}

void CVevivStarData::ApplyDefaultDress(int32_t                                   male,
                                       const std::array<int32_t, DEFAULT_PARTS>& codes) {
    m_defaultDress[male == 1 ? 1 : 0] = codes;
    Agency* const agency              = OwnAgency();
    if (agency == nullptr) {
        return;
    }
    for (auto& [name, star] : agency->stars) {
        if ((star->gender == 1) == (male == 1)) {
            for (int32_t part = 0; part < DEFAULT_PARTS; ++part) {
                star->worn[static_cast<size_t>(StarSlotOfKind(part))] =
                    codes[static_cast<size_t>(part)];
            }
        }
    }
}

int32_t CVevivStarData::GetDefaultDressItem(int32_t male, int32_t part) const {
    if (part < 0 || part >= DEFAULT_PARTS) {
        return 0;
    }
    return m_defaultDress[male == 1 ? 1 : 0][static_cast<size_t>(part)];
}

bool CVevivStarData::SetSelectedStarItemWorn(int32_t code, int32_t worn) {
    CVevivStarInfo* const star = SelectedStar();
    if (star == nullptr) {
        return false;
    }
    for (CVevivStarItem& item : star->items) {
        if (item.code == code) {
            item.worn = worn;
            break;
        }
    }
    return true;
}

void CVevivStarData::ClearSelectedStarWornKind() {
    if (CVevivStarInfo* const star = SelectedStar()) {
        for (CVevivStarItem& item : star->items) {
            if (item.kind % 100 == m_lastItemKind % 100) {
                item.worn = 0;
            }
        }
    }
}
