// The catalogue arranged for the shop: each record offered for sale goes into the keyed lists
// of its tab, currency, gender and sub-category, sorted for display; several offers of one code
// merge into the first, which keeps their prices as options; lookups by code, name and pet.

#include <algorithm>

#include "DressTables.h"
#include "ItemInfoMgr.h"
#include "ItemText_local.h"
#include "gamedata/player/PlayerInfo.h"

namespace {

// These two keys are used as they stand, without the currency offset that BuildItemLists adds to
// the other keys, DOLLAR_LIST included.
constexpr int32_t POINTS_LIST_FEMALE = 1020;
constexpr int32_t POINTS_LIST_MALE   = 1021;
constexpr int32_t DOLLAR_LIST        = 62000;

// Codes kept out of their category lists.
bool IsUnlistedCode(int32_t code) {
    return (code >= 1421 && code <= 1432) || code == 2532 || code == 2533 || code == 12848 ||
           code == 12849 || code == 13765 || code == 13766 || code == 16419 || code == 16422 ||
           code == 21539 || code == 21540;
}

// Newest records come first, then higher codes: a newest 500 stands before 900 and 700. Two
// records equal in both give false either way round, as std::sort requires, and their order among
// themselves is not fixed.
bool ComesFirstInList(const CItemInfo* a, const CItemInfo* b) {
    if (a->isNewest != b->isNewest) {
        return a->isNewest > b->isNewest;
    }
    return a->code > b->code;
}

}  // namespace

// An unknown key gives null and creates no list, so the build code drops a record whose key has no
// list.
ItemList* CItemInfoMgr::ListOf(int32_t key) {
    const auto it = m_itemListKeys.find(key);
    return it != m_itemListKeys.end() ? it->second : nullptr;
}

ItemList* CItemInfoMgr::SetListOf(int32_t key) {
    const auto it = m_setListKeys.find(key);
    return it != m_setListKeys.end() ? it->second : nullptr;
}

void CItemInfoMgr::PushRecent(int32_t key, const CItemInfo* record) {
    // A key is looked up among the item lists first and among the set lists only if it is not
    // found there.
    ItemList* const list = ListOf(key) != nullptr ? ListOf(key) : SetListOf(key);
    if (list == nullptr || record == nullptr) {
        return;
    }
    // Removing an earlier entry first keeps the record unique: pushing B onto A, B, C gives B, A,
    // C.
    std::erase(*list, record);
    // The lists point at records this manager owns; the shop hands them back read-only.
    list->insert(list->begin(), const_cast<CItemInfo*>(record));
    if (list->size() > RECENT_ENTRIES) {
        // The new entry went in at the front, so the cut drops the one that was pushed longest
        // ago.
        list->resize(RECENT_ENTRIES);
    }
}

const ItemList* CItemInfoMgr::FindItemList(int32_t key) const {
    const auto it = m_itemListKeys.find(key);
    return it != m_itemListKeys.end() ? it->second : nullptr;
}

const ItemList* CItemInfoMgr::FindSetList(int32_t key) const {
    const auto it = m_setListKeys.find(key);
    return it != m_setListKeys.end() ? it->second : nullptr;
}

// Returns -1 for an unknown tab, whereas GetNameGroup below returns 0 for a category without a
// group.
int32_t CItemInfoMgr::GetTabKey(int32_t tabId) const {
    const auto it = m_tabKeys.find(tabId);
    return it != m_tabKeys.end() ? it->second : -1;
}

int32_t CItemInfoMgr::GetNameGroup(int32_t category) const {
    const auto it = m_nameGroupOf.find(category);
    return it != m_nameGroupOf.end() ? it->second : 0;
}

// The pointer leads into the map itself, so it must not be kept beyond a change to that entry.
const std::vector<std::string>* CItemInfoMgr::GetNameGroupNames(int32_t group) const {
    const auto it = m_nameGroups.find(group);
    return it != m_nameGroups.end() ? &it->second : nullptr;
}

const CItemInfo* CItemInfoMgr::FindForSale(int32_t code, uint8_t currency) const {
    // Every currency but G selects the M map here; the test on the return line then turns away
    // those above CURRENCY_M, so a points request is never answered with an M offer. FindHidden
    // and FindSet use the same pattern.
    const CodeMap& map = currency == CURRENCY_G ? m_forSaleG : m_forSaleM;
    const auto     it  = map.find(code);
    return currency <= CURRENCY_M && it != map.end() ? it->second : nullptr;
}

// Searches the offers whose forSale is not 1, which BuildItemLists keeps apart from the lists and
// from FindForSale.
const CItemInfo* CItemInfoMgr::FindHidden(int32_t code, uint8_t currency) const {
    const CodeMap& map = currency == CURRENCY_G ? m_hiddenG : m_hiddenM;
    const auto     it  = map.find(code);
    return currency <= CURRENCY_M && it != map.end() ? it->second : nullptr;
}

const CItemInfo* CItemInfoMgr::FindProduct(int32_t productId) const {
    const auto it = m_itemsById.find(productId);
    return it != m_itemsById.end() ? it->second : nullptr;
}

const CSetInfo* CItemInfoMgr::FindSet(int32_t code, uint8_t currency) const {
    const auto& map = currency == CURRENCY_G ? m_setsG : m_setsM;
    const auto  it  = map.find(code);
    return currency <= CURRENCY_M && it != map.end() ? it->second : nullptr;
}

const std::string* CItemInfoMgr::FindDescription(int32_t code) const {
    const auto it = m_descriptions.find(static_cast<uint32_t>(code));
    return it != m_descriptions.end() ? &it->second : nullptr;
}

void CItemInfoMgr::RemoveListener(IItemListListener* listener) {
    std::erase(m_listeners, listener);
}

// --- builds ------------------------------------------------------------------------------------

void CItemInfoMgr::AddToSubLists(CItemInfo* record, int32_t key, int32_t group,
                                 std::string_view text) {
    const std::vector<std::string>* const names = GetNameGroupNames(group);
    if (names == nullptr) {
        return;
    }
    // Name 0 is never matched, and name i belongs to the list at key + i * SUB_LIST_STEP. There is
    // no break, so a text containing two names puts the record into both lists. An empty name is
    // found in every text and would take all records.
    for (size_t i = 1; i < names->size() && i < SUB_LISTS; ++i) {
        if (ItemTextContains(text, (*names)[i])) {
            if (ItemList* const list = ListOf(key + SUB_LIST_STEP * static_cast<int32_t>(i))) {
                list->push_back(record);
            }
        }
    }
}

// Goes through the catalogue once. The first normal offer of a code in G or M enters the code map
// and its category list; later ones become price options of that record, so the order of
// m_allItems decides which one the shop shows. m_listsBuilt is not set here but at the end of
// BuildSetLists.
void CItemInfoMgr::BuildItemLists() {
    if (m_listsBuilt != 0) {
        return;  // a second build would list every record twice
    }
    for (ItemList& list : m_goldLeaf) {
        list.clear();
    }
    const auto append = [this](int32_t key, CItemInfo* record) {
        if (ItemList* const list = ListOf(key)) {
            list->push_back(record);
        }
    };
    // A tag list takes the record under its female key unless it is a man's, under its male
    // key (the base + 1) unless it is a woman's.
    const auto appendTag = [&](int32_t base, CItemInfo* record) {
        if (record->gender != GENDER_MALE) {
            append(base, record);
        }
        if (record->gender != GENDER_FEMALE) {
            append(base + 1, record);
        }
    };

    for (const std::unique_ptr<CItemInfo>& owned : m_allItems) {
        CItemInfo* const r = owned.get();
        r->FillOwnOption();
        const uint8_t c       = r->currency;
        // Stays null for currencies other than G and M, whose offers are therefore never merged by
        // code.
        CodeMap*      targets = nullptr;
        if (c == CURRENCY_G) {
            targets = r->forSale == 1 ? &m_forSaleG : &m_hiddenG;
        } else if (c == CURRENCY_M) {
            targets = r->forSale == 1 ? &m_forSaleM : &m_hiddenM;
        }
        CItemInfo* target = nullptr;
        if (targets != nullptr) {
            const auto it = targets->find(r->code);
            // The first offer already filed with the same code, currency and sale state, or null
            // if this record is the first.
            target        = it != targets->end() ? it->second : nullptr;
        }

        // Offers not for sale reach no list, but in G and M they still merge by code so that
        // FindHidden can return them with all their prices.
        if (r->forSale != 1) {
            if (targets == nullptr) {
                continue;  // points and gold leaves
            }
            if (target != nullptr) {
                target->InsertPriceOption(*r);
            } else {
                targets->emplace(r->code, r);
                r->AddOwnPriceOption();
            }
            continue;
        }
        // Each points offer is listed by itself. A record for either gender goes into both lists,
        // and none enters a code map, so FindForSale does not return them.
        if (c == CURRENCY_POINTS) {
            if (r->gender != GENDER_FEMALE) {
                append(POINTS_LIST_MALE, r);
            }
            if (r->gender != GENDER_MALE) {
                append(POINTS_LIST_FEMALE, r);
            }
            continue;
        }
        if (c == CURRENCY_GOLD_LEAF) {
            FileGoldLeaf(r);
            continue;
        }

        // Base of this currency's key range; the tag, dollar and category keys below are offsets
        // from it.
        const int32_t at = CURRENCY_STEP * c;
        // The test on target keeps a later offer of a listed code out of the tag lists, where the
        // first offer would otherwise get a second entry for the same code. A record for either
        // gender lands under both at + 13000 and at + 13001.
        if (r->hasTagText != 0 && target == nullptr)
            appendTag(at + 13000, r);
        if (r->isHot != 0 && target == nullptr)
            appendTag(at + 12000, r);
        // No test on target here: a one-yuan offer stays a separate record with its own price, so
        // it is listed even when the code already has a normal offer.
        if (r->isOneYuan != 0)
            appendTag(at + 11000, r);
        if (r->isFestive != 0 && target == nullptr)
            appendTag(at + 15000, r);
        if (r->isBrandA != 0 && target == nullptr)
            appendTag(at + 16000, r);
        if (r->hasDollarTag != 0 && target == nullptr) {
            // Leaving here also skips the code map, so FindForSale does not return this record and
            // a later G offer of the code is handled as the first.
            if (c == CURRENCY_G) {
                continue;  // in the tag lists only
            }
            if (r->gender != GENDER_MALE) {
                append(at + DOLLAR_LIST, r);
            }
        }

        if (target != nullptr) {
            // A one-yuan offer keeps its price to itself instead of adding it to the normal
            // offer's options.
            if (r->isOneYuan != 0) {
                r->AddOwnPriceOption();
            } else {
                if (r->isNewest != 0) {
                    // The flag moves to the record that is actually listed. The lists are sorted
                    // only after this loop, so it still lifts that record to the front.
                    target->isNewest = 1;
                }
                target->InsertPriceOption(*r);
            }
            continue;
        }
        // The first offer of a code being a one-yuan one, it is left out of the map and the
        // category lists, so the next normal offer can become the listed record.
        if (r->isOneYuan != 0) {
            r->AddOwnPriceOption();
            continue;
        }
        int32_t key = at + r->category;
        // Special tools get a list of their own at offset 25000 in place of the 21000 of their
        // category.
        if (r->category == 21000 && IsSpecialTool(r->code)) {
            key = at + 25000;
        }
        // These three categories skip both the unlisted codes and the sub-lists. In the others an
        // unlisted code, or a key without a list, only keeps the record out of the lists: it still
        // enters the code map below and can be found by code or name.
        if (r->category == 21000 || r->category == 22000 || r->category == 24000) {
            append(key, r);
        } else if (ItemList* const list = ListOf(key);
                   list != nullptr && !IsUnlistedCode(r->code)) {
            list->push_back(r);
            AddToSubLists(r, key, GetNameGroup(r->category),
                          ItemFieldText(r->subCategory, sizeof r->subCategory));
        }
        if (targets != nullptr) {
            // Entered only now, after the decisions above, so that from the next offer of this
            // code on the lookup finds this record as its target.
            targets->emplace(r->code, r);
        }
        r->AddOwnPriceOption();
    }

    // Sorting has to wait until all records are in and the newest flags have been merged. The gold
    // leaf lists are not sorted here and keep the order of m_allItems.
    for (ListBlock& block : m_lists) {
        for (ItemList& list : block) {
            std::sort(list.begin(), list.end(), ComesFirstInList);
        }
    }
    // Must stay last: it marks the lists as built and tells the listeners, who may read the item
    // lists at once.
    BuildSetLists();
}

// Even indexes are the male lists and odd ones the female; 0 and 1 take category 4 or 104 and also
// 21000, 2 and 3 the rest. A category 4 record for either gender goes to 0 on the male side but to
// 3 on the female side, where 104 is the one tested. SelectList reads the same layout.
void CItemInfoMgr::FileGoldLeaf(CItemInfo* record) {
    const bool both = record->category == 21000;
    if (record->gender != GENDER_FEMALE) {
        m_goldLeaf[(record->category == 4 || both) ? 0 : 2].push_back(record);
    }
    if (record->gender != GENDER_MALE) {
        m_goldLeaf[(record->category == 104 || both) ? 1 : 3].push_back(record);
    }
}

void CItemInfoMgr::BuildSetLists() {
    if (m_listsBuilt != 0) {
        return;
    }
    // Merges repeated set offers as BuildItemLists does for items: the first of a code and
    // currency is listed, later ones add their price and pass on their newest flag.
    for (const std::unique_ptr<CSetInfo>& owned : m_forSaleSets) {
        CSetInfo* const s = owned.get();
        s->FillOwnOption();
        auto* const sets   = s->currency == CURRENCY_G   ? &m_setsG
                             : s->currency == CURRENCY_M ? &m_setsM
                                                         : nullptr;
        CSetInfo*   target = nullptr;
        if (sets != nullptr) {
            const auto it = sets->find(s->code);
            target        = it != sets->end() ? it->second : nullptr;
        }
        if (target != nullptr) {
            if (s->isNewest != 0) {
                target->isNewest = 1;
            }
            target->InsertPriceOption(*s);
            continue;
        }
        const int32_t key    = s->category + CURRENCY_STEP * s->currency;
        const auto    append = [&](int32_t k) {
            if (ItemList* const list = SetListOf(k)) {
                list->push_back(s);
            }
        };
        // Codes outside 600000 to 699999 go under the plain key. From 640001 to 649999 parity
        // decides: 640003 goes to key + 1, 640004 to key. Other codes of the range, such as 640000
        // or 650000, are listed under both.
        if (s->code < 600000 || s->code > 699999) {
            append(key);
        } else if (s->code >= 640001 && s->code <= 649999) {
            append((s->code & 1) != 0 ? key + 1 : key);
        } else {
            append(key + 1);
            append(key);
        }
        // Sets in a currency other than G and M are listed but get no map entry, so FindSet does
        // not return them and repeated offers stay separate.
        if (sets != nullptr) {
            sets->emplace(s->code, s);
            s->AddOwnPriceOption();
        }
    }
    for (auto& [key, list] : m_setListKeys) {
        std::sort(list->begin(), list->end(), ComesFirstInList);
    }
    // Set before the listeners run, so a listener that asks for another build is turned away by
    // the guard.
    m_listsBuilt = 1;
    // Walks a copy, so a listener may remove itself or another during the call without upsetting
    // the loop. One removed in the middle of a round is still called in that round.
    for (IItemListListener* const listener : std::vector<IItemListListener*>(m_listeners)) {
        listener->OnItemListsBuilt();
    }
}

// --- lookups -----------------------------------------------------------------------------------

void CItemInfoMgr::SelectList(uint8_t female, uint8_t groupA) {
    // Any value other than 1 counts as a no in both flags. The result points at one of the lists
    // that FileGoldLeaf fills; nothing is copied.
    if (female == 1 && groupA == 1) {
        m_currentList = &m_goldLeaf[1];
    } else if (female == 1) {
        m_currentList = &m_goldLeaf[3];
    } else if (groupA == 1) {
        m_currentList = &m_goldLeaf[0];
    } else {
        m_currentList = &m_goldLeaf[2];
    }
}

bool CItemInfoMgr::FindStarItem(int32_t code, CStarItem& out) const {
    // Scans the whole catalogue, whether for sale or not, and takes the first record with the
    // code. When none matches, out keeps its old contents.
    for (const std::unique_ptr<CItemInfo>& record : m_allItems) {
        if (record->code == code) {
            SetText(out.name, ItemFieldText(record->name, sizeof record->name));
            out.price    = record->price;
            out.recordId = record->recordId;
            return true;
        }
    }
    return false;
}

bool CItemInfoMgr::SearchByName(std::string_view query, uint8_t gender, uint8_t currencyFlag) {
    m_searchResults.clear();
    // 255 searches the M offers and 0 the G offers. Any other flag returns false, with the
    // previous results already cleared.
    const CodeMap* const map = currencyFlag == 255 ? &m_forSaleM
                               : currencyFlag == 0 ? &m_forSaleG
                                                   : nullptr;
    if (map == nullptr) {
        return false;
    }
    // The map holds one record per code, so merged offers give a single hit. An empty query
    // matches every name, leaving only the category and gender tests.
    for (const auto& [code, r] : *map) {
        const int32_t category = r->category;
        if (category == 200 || category == 201 || category == 203 || category == 14000) {
            continue;
        }
        // In these categories the record's gender is ignored. The range test takes the round
        // thousands only: 43000 passes, 43500 does not.
        const bool anyGender = category == 21000 || category == 22000 || category == 23000 ||
                               category == 24000 ||
                               (category >= 41000 && category <= 45000 && category % 1000 == 0);
        if (ItemTextContains(ItemFieldText(r->name, sizeof r->name), query) &&
            (r->gender == gender || anyGender)) {
            m_searchResults.push_back(r);
        }
    }
    // The maps have no order; the shop shows the results as the lists do.
    std::sort(m_searchResults.begin(), m_searchResults.end(), ComesFirstInList);
    return !m_searchResults.empty();
}

void CItemInfoMgr::CollectPets(int32_t category, int32_t petKind, uint8_t currencyFlag,
                               const CAvatarInfo* pet, ItemList& out) const {
    out.clear();
    // A code missing from the table gives -1, which is neither 100 nor a kind number of zero or
    // more.
    const auto animalOf = [](int32_t code) {
        const PetDressTable& table = GetPetDressTable();
        const auto           it    = table.find(code);
        return it != table.end() ? it->second.animalKind : -1;
    };
    if (currencyFlag == 255) {
        // The M branch chooses by the pet's kind and stage, so without a pet the result stays
        // empty. The G branch below never looks at the pet.
        if (pet == nullptr) {
            return;
        }
        int32_t growthTop = 0;  // the end of the grown pets' range for the pet's stage
        // The stages are cumulative: stage 1 covers codes 1051000 to 1051999, stage 3 covers
        // 1051000 to 1053999. With any other stage the limit stays 0 and nothing is collected for
        // these two kinds.
        if (pet->kind == 1000122 || pet->kind == 1000123) {
            growthTop = pet->stage == 1   ? 1052000
                        : pet->stage == 2 ? 1053000
                        : pet->stage == 3 ? 1054000
                                          : 0;
        }
        for (const auto& [code, r] : m_forSaleM) {
            if (r->category != category) {
                continue;
            }
            const int32_t animal = animalOf(code);
            // The two branches exclude each other, since a kind below 1000120 leaves growthTop at
            // 0. Animal 100 is accepted for every kind asked for, but only here and in the G
            // branch, not for the grown pets.
            if (pet->kind < 1000120 && code >= 1020000 && code < 1051000 &&
                (animal == petKind || animal == 100)) {
                out.push_back(r);
            } else if (growthTop != 0 && code >= 1051000 && code < growthTop && animal == petKind) {
                out.push_back(r);
            }
        }
    } else if (currencyFlag == 0) {
        for (const auto& [code, r] : m_forSaleG) {
            const int32_t animal = animalOf(code);
            // One wide code range, 1020000 to 1099999, regardless of the pet's stage.
            if (r->category == category && code >= 1020000 && code < 1100000 &&
                (animal == petKind || animal == 100)) {
                out.push_back(r);
            }
        }
    }
    std::sort(out.begin(), out.end(), ComesFirstInList);
}

// Fills a list of its own, separate from that of CollectPetItems2, so a call to one leaves the
// other's result in place.
void CItemInfoMgr::CollectPetItems(int32_t petKind, uint8_t currencyFlag, const CAvatarInfo* pet) {
    CollectPets(43000, petKind, currencyFlag, pet, m_petItems);
}

void CItemInfoMgr::CollectPetItems2(int32_t petKind, uint8_t currencyFlag, const CAvatarInfo* pet) {
    CollectPets(42000, petKind, currencyFlag, pet, m_petItems2);
}

bool CItemInfoMgr::GetSpecialToolIndex(int32_t code, int32_t& index) const {
    // On a miss index is left unchanged, so the caller must look at the return value first.
    const auto it = m_specialTools.find(code);
    if (it == m_specialTools.end()) {
        return false;
    }
    index = it->second;
    return true;
}
