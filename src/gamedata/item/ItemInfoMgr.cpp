// The catalogue's records and its exchange with the server: the constant key tables, the
// stamp reply 5013, the item pages 5015 and the set pages 5011. Each page reader takes the
// whole page into scratch records first and changes the catalogue only when the page was whole:
// a short page changes nothing and the log says so.

#include "ItemInfoMgr.h"

#include <algorithm>
#include <limits>

#include "DressTables.h"
#include "ItemText_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

// This is only the starting bucket count; the maps still grow past 100 entries.
constexpr size_t HASH_BUCKETS = 100;

// A record of 5015 on the wire: id, for sale, code, currency, price, name, pack count, days,
// level, percent.
constexpr size_t PAGE_RECORD_MIN_BYTES = 4 + 1 + 4 + 1 + 4 + 1 + 2 + 2 + 2 + 1;
// A set of 5011: its code and six slots of code, pack count and days.
constexpr size_t SET_SLOT_WIRE_BYTES = 4 + 2 + 2;
// With six slots of 8 bytes this is 4 + 6 * 8 = 52 bytes a set.
constexpr size_t SET_WIRE_BYTES      = 4 + CSetInfo::SLOTS * SET_SLOT_WIRE_BYTES;

// Copies as many raw bytes as the variable is wide, so the variable's type fixes the field's width
// on the wire. Changing a type here shifts every later field of the message.
template <class T>
void ReadCatalogueField(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

// Must run before a count from the server is used to reserve or loop. The product is taken in 64
// bits, so a huge count cannot wrap: 100 item records need at least 22 * 100 = 2200 bytes. Zero
// and negative counts pass, and the callers' loops then do nothing. The sizes are lower bounds, so
// callers still test IsBad after reading.
bool CatalogueCountFits(const CMsg& msg, int32_t count, size_t minBytes, const char* what) {
    if (count > 0 && static_cast<uint64_t>(count) * minBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d %s cannot fit in the %zu bytes left; ignored", msg.GetID(),
                        count, what, msg.GetRemaining());
        return false;
    }
    return true;
}

// AddRecord files records of these categories as CSetInfo offers instead of plain items.
bool IsSetCategory(int32_t category) {
    return category == 200 || category == 201 || category == 203 || category == 14000;
}

// Takes the text before the first whole-character `marker` out of `text`; false when there
// is none.
bool TakeMarkedPrefix(std::string& text, std::string_view marker, std::string& prefix) {
    // In GBK the second byte of a character can equal "@" or "^", so a plain byte search could cut
    // a character in half.
    const size_t at = ItemTextFind(text, marker);
    if (at == std::string::npos) {
        return false;
    }
    prefix = text.substr(0, at);
    // The marker goes along with its prefix, so the next search starts on what follows it.
    text.erase(0, at + marker.size());
    return true;
}

}  // namespace

// Reads the name's markers into the record's flags, tag, sub-category and name. Each marker is
// handled once, at its first occurrence, in this order.
void ApplyNameMarkers(CItemInfo& record, std::string_view source) {
    // For "88#热销%长发@Name" the tag becomes "88", isHot 1, the sub-category "长发" and the name
    // "Name". The order counts: in "热销%88#Name" the "#" step takes "热销%88" as the tag and isHot
    // stays 0. Flags are written only when their marker is found, so the record should come in
    // fresh.
    std::string text(source);
    std::string prefix, subCategory;
    if (TakeMarkedPrefix(text, "#", prefix)) {
        record.hasTagText = 1;
        SetText(record.tagText, prefix);
    } else {
        SetText(record.tagText, "");
    }
    if (TakeMarkedPrefix(text, "^", prefix)) {
        // An unknown prefix leaves both flags 0, but it is still cut from the name.
        record.isBrandA = prefix == Gbk("匡威") ? 1 : 0;
        record.isBrandB = prefix == Gbk("美年达") ? 1 : 0;
    }
    if (TakeMarkedPrefix(text, "&", prefix)) {
        record.isFestive = prefix == Gbk("喜庆") ? 1 : 0;
    }
    // A "%" at the very start has no prefix and stays in the text, even when another "%" follows,
    // because only the first one is looked at.
    if (ItemTextFind(text, "%") != 0 && TakeMarkedPrefix(text, "%", prefix)) {
        record.isHot     = prefix == Gbk("热销") ? 1 : 0;
        record.isOneYuan = prefix == Gbk("一元") ? 1 : 0;
        record.isNewest  = prefix == Gbk("最新") ? 1 : 0;
        record.isUpgrade = prefix == Gbk("升级") ? 1 : 0;
    }
    if (TakeMarkedPrefix(text, "$", prefix)) {
        // Just the presence of the marker is kept; the text before it is dropped.
        record.hasDollarTag = 1;
    }
    if (TakeMarkedPrefix(text, "@", prefix)) {
        subCategory = prefix;
    }
    // Written even without an "@", so the field is then emptied.
    SetText(record.subCategory, subCategory);
    SetText(record.name, text);
}

CItemInfoMgr::CItemInfoMgr()
    : m_itemsById(HASH_BUCKETS),
      m_setsById(HASH_BUCKETS),
      m_itemListKeys(HASH_BUCKETS),
      m_setListKeys(HASH_BUCKETS),
      m_tabKeys(HASH_BUCKETS),
      m_nameGroupOf(HASH_BUCKETS),
      m_nameGroups(HASH_BUCKETS),
      m_forSaleG(HASH_BUCKETS),
      m_forSaleM(HASH_BUCKETS),
      m_hiddenG(HASH_BUCKETS),
      m_hiddenM(HASH_BUCKETS),
      m_setsG(HASH_BUCKETS),
      m_setsM(HASH_BUCKETS),
      m_descriptions(HASH_BUCKETS) {
    g_pItemInfoMgr = this;
    RegisterKeyTables();
}

CItemInfoMgr::~CItemInfoMgr() {
    Detach();
}

void CItemInfoMgr::Detach() {
    // When another manager has taken over the global pointer, destroying this one must not clear
    // it.
    if (g_pItemInfoMgr == this) {
        g_pItemInfoMgr = nullptr;
    }
}

std::filesystem::path CItemInfoMgr::GetCacheDir() const {
    // An empty m_cacheDir means the user's own cache directory.
    return m_cacheDir.empty() ? UserDirPath(UserDir::Cache) : m_cacheDir;
}

// --- constant tables ---------------------------------------------------------------------------

void CItemInfoMgr::RegisterBlock(std::unordered_map<int32_t, ItemList*>& keys,
                                 std::initializer_list<int32_t>          baseKeys) {
    // Adds one block of SUB_LISTS lists and makes each base key reach it, sub-list i at base +
    // SUB_LIST_STEP * i. Several base keys in one call therefore lead to the same lists, while
    // separate calls give separate ones.
    ListBlock& block = m_lists.emplace_back();
    for (const int32_t base : baseKeys) {
        for (size_t i = 0; i < SUB_LISTS; ++i) {
            // emplace keeps the first entry, so registering a key a second time would not redirect
            // it to the new block.
            keys.emplace(base + SUB_LIST_STEP * static_cast<int32_t>(i), &block[i]);
        }
    }
}

void CItemInfoMgr::RegisterKeyTables() {
    // Blocks never move: every key points into them.
    m_lists.reserve(160);
    // The loop runs over currencies 0 (G) and 1 (M) and registers 64 blocks for each. With the 8
    // item blocks and 13 set blocks below that makes 149, within the 160 reserved. Raise the
    // reserve when adding keys beyond it, or growth would move the blocks and leave the stored
    // pointers dangling.
    for (int32_t c = 0; c <= 1; ++c) {
        const int32_t at = CURRENCY_STEP * c;
        for (const int32_t category :
             {1, 3, 4, 5, 6, 7, 8, 9, 51, 57, 58, 59, 60, 61, 62, 63, 64, 65}) {
            RegisterBlock(m_itemListKeys, {at + category});
            // The women's category is the men's plus 100, with lists of its own.
            RegisterBlock(m_itemListKeys, {at + category + 100});
        }
        // Categories 2 and 50 share one block, so a list fetched by either key holds the items of
        // both.
        RegisterBlock(m_itemListKeys, {at + 2, at + 50});
        RegisterBlock(m_itemListKeys, {at + 102, at + 150});
        for (const int32_t tag : {11000, 12000, 13000, 15000, 16000, 32000, 33000, 34000}) {
            RegisterBlock(m_itemListKeys, {at + tag});
            // Here the keys n and n + 1 have separate lists, unlike the groups below, where both
            // lead to one block.
            RegisterBlock(m_itemListKeys, {at + tag + 1});
        }
        for (const int32_t group :
             {21000, 22000, 23000, 24000, 25000, 41000, 42000, 43000, 44000, 45000}) {
            RegisterBlock(m_itemListKeys, {at + group, at + group + 1});
        }
    }
    RegisterBlock(m_itemListKeys, {1020});
    RegisterBlock(m_itemListKeys, {1021});
    RegisterBlock(m_itemListKeys, {62255, 62256});
    RegisterBlock(m_itemListKeys, {63255, 63256});
    for (const int32_t key : {71530, 71531, 72530, 72531}) {
        RegisterBlock(m_itemListKeys, {key});
    }
    for (const int32_t key :
         {200, 201, 455, 456, 458, 14000, 14001, 14255, 14256, 31000, 31001, 31255, 31256}) {
        // Set keys carry no currency step; m_setListKeys is a separate map, so its keys cannot
        // clash with the item keys.
        RegisterBlock(m_setListKeys, {key});
    }

    // Shop tab id to list key: ids ending in 1 are the men's, in 0 the women's.
    const std::pair<int32_t, int32_t> mapped[] = {
        {1001, 1},    {1000, 101},  {2001, 2},    {2000, 102},  {3001, 3},    {3000, 103},
        {4001, 4},    {4000, 104},  {5001, 5},    {5000, 105},  {6001, 6},    {6000, 106},
        {7001, 7},    {7000, 107},  {8001, 57},   {8000, 157},  {9001, 51},   {9000, 151},
        {10001, 201}, {10000, 200}, {17001, 9},   {17000, 109}, {18001, 8},   {18000, 108},
        {19001, 58},  {19000, 158}, {86001, 64},  {86000, 164}, {87001, 65},  {87000, 165},
        {61000, 203}, {61001, 203}, {62000, 206}, {62001, 206}, {63000, 207}, {63001, 207},
    };
    for (const auto& [tab, key] : mapped) {
        m_tabKeys.emplace(tab, key);
    }
    for (int32_t i = 0; i < 5; ++i) {
        // Tabs 81001 to 85001 go to keys 59 to 63, and tabs 81000 to 85000 to keys 159 to 163.
        m_tabKeys.emplace(81001 + 1000 * i, 59 + i);
        m_tabKeys.emplace(81000 + 1000 * i, 159 + i);
    }
    for (const int32_t first : {11000, 21000, 31000, 41000}) {
        // The runs end at 16000, 25000, 34000 and 45000; the third is one step shorter than the
        // second and fourth.
        const int32_t last = first == 11000 ? 16000 : first + 4000 - (first == 31000 ? 1000 : 0);
        for (int32_t tab = first; tab <= last; tab += 1000) {
            // These tab ids are list keys themselves, so they map to themselves.
            m_tabKeys.emplace(tab, tab);
            m_tabKeys.emplace(tab + 1, tab + 1);
        }
    }

    // Category to the group of sub-category names.
    const std::pair<int32_t, int32_t> groupOf[] = {
        {1, 1000},    {101, 1000},  {2, 2000},  {102, 2000},  {50, 2000},   {150, 2000},
        {3, 3000},    {103, 3000},  {4, 4000},  {104, 4000},  {5, 5000},    {105, 5000},
        {6, 6000},    {106, 6000},  {7, 7000},  {107, 7000},  {57, 8000},   {157, 8000},
        {51, 9000},   {151, 9000},  {9, 17000}, {109, 17000}, {200, 10000}, {201, 10000},
        {203, 61000}, {207, 63000},
    };
    for (const auto& [category, group] : groupOf) {
        m_nameGroupOf.emplace(category, group);
    }
    for (const int32_t first : {11000, 21000, 41000}) {
        const int32_t last = first == 11000 ? 16000 : first + 4000;
        for (int32_t n = first; n <= last; n += 1000) {
            m_nameGroupOf.emplace(n, n);
            // Both n and n + 1 use the names of group n, so 41001 finds those of 41000.
            m_nameGroupOf.emplace(n + 1, n);
        }
    }

    const auto names = [](std::initializer_list<const char*> utf8) {
        std::vector<std::string> gbk;
        for (const char* const name : utf8) {
            // The source text is UTF-8 while the records hold GBK, so the names are converted to
            // compare equal to a record's sub-category.
            gbk.push_back(Gbk(name));
        }
        return gbk;
    };
    // Not every group in m_nameGroupOf gets names here: 4000, for one, has none, so a lookup in
    // m_nameGroups can miss.
    m_nameGroups[1000] = names({"全部", "长发", "短发", "配饰", "梦幻"});
    m_nameGroups[2000] = names({"全部", "清纯", "酷炫", "性感", "制服", "梦幻", "时尚", "休闲"});
    m_nameGroups[3000] = m_nameGroups[2000];
    m_nameGroups[5000] = names({"全部", "靴子", "性感", "清纯", "梦幻", "时尚", "休闲"});
    m_nameGroups[10000] = names({"全部"});
    m_nameGroups[44000] = names({"全部"});
    // OnItemPage writes these same names into records of category 41000; change both together.
    m_nameGroups[41000] = names({"全部", "可爱型", "进化型", "流氓家族", "国际巨星"});
    m_nameGroups[42000] = names({"全部", "可爱型", "进化型", "当前"});
    m_nameGroups[43000] = m_nameGroups[42000];

    // These codes are only the start of the set: records whose sub-category is "药丸" add theirs as
    // they arrive.
    for (int32_t code = 100002; code <= 100007; ++code)
        m_pillCodes.insert(code);
    for (int32_t code = 100020; code <= 100025; ++code)
        m_pillCodes.insert(code);
    for (int32_t code = 100030; code <= 100039; ++code)
        m_pillCodes.insert(code);
    for (int32_t code = 100080; code <= 100089; ++code)
        m_pillCodes.insert(code);
    m_pillCodes.insert({100041, 100727, 100728, 100749, 100751});

    m_specialTools = {
        {100895, 0},   {100896, 1},   {100907, 2},  {100908, 3},  {100909, 4},  {100910, 5},
        {100911, 6},   {100916, 7},   {100917, 8},  {100918, 9},  {100932, 10}, {100933, 11},
        {100934, 12},  {100931, 13},  {100963, 14}, {100964, 15}, {101227, 16}, {101255, 17},
        {100892, 38},  {100893, 39},  {100894, 40}, {101181, 86}, {101182, 89}, {101180, 92},
        {101190, 95},  {101191, 96},  {101192, 97}, {101195, 98}, {101196, 99}, {101197, 100},
        {101291, 128}, {101292, 129},
    };
}

// --- classification ----------------------------------------------------------------------------

int32_t CItemInfoMgr::ClassifyItem(int32_t code) {
    // Maps a code to its category by number range, and asks the dress table about codes outside
    // the ranges. The cast turns a negative code into a huge number, so -1 passes every range test
    // and ends at the dress table lookup.
    const uint32_t c = static_cast<uint32_t>(code);
    // Not every code from 1000000 up returns in this block: 1020000 matches none of its ranges and
    // goes on to the dress table.
    if (c >= 1000000) {
        if (c < 1010000)
            return 41000;
        if (c >= 1030000 && c < 1040000)
            return 42000;
        if (c >= 1040000 && c < 1050000)
            return 43000;
        if (c >= 1090000 && c <= 1099999)
            return 44000;
        if (c >= 1051000 && c < 1054000) {
            // Pet dress when the pet dress table knows the code as a part.
            const PetDressTable& pets = GetPetDressTable();
            const auto           it   = pets.find(code);
            // A code the pet table lacks gives 42000, the same as part kind 0. The answer thus
            // depends on the table being loaded before records are classified.
            return it != pets.end() && it->second.partKind != 0 ? 43000 : 42000;
        }
    }
    const bool toolRange = (c >= 100000 && c <= 1000000) || (c >= 1120000 && c < 1130000);
    if (!toolRange) {
        if (c == 8365 || c == 8366)
            return 206;
        const DressTable& dress = GetDressTable();
        const auto        it    = dress.find(code);
        // Here the category is the part kind itself; -1 stands for a code no table or range knows.
        return it != dress.end() ? it->second.partKind : -1;
    }
    // Each test relies on the ones before it, so their order matters. For example, 545000 fails
    // the first three and is below 550000, giving 203, while 595000 passes 590000 and gives 203 as
    // well.
    if (c < 200000 || c >= 1120000)
        return 21000;
    if (c < 300000)
        return 24000;
    if (c < 540000)
        return 201;
    if (c < 550000)
        return 203;
    if (c < 590000)
        return 200;
    if (c < 600000)
        return 203;
    return 14000;
}

// --- exchange ----------------------------------------------------------------------------------

void CItemInfoMgr::OnMsg(CMsg& msg) {
    // The exchange runs in order: the stamp decides whether item pages are fetched, the last item
    // page starts the set pages, and the last set page lets TryBuild build the lists.
    switch (msg.GetID()) {
        case MSG_CATALOGUE_SETS:
            OnSetPage(msg);
            break;
        case MSG_CATALOGUE_STAMP:
            OnCatalogueStamp(msg);
            break;
        case MSG_CATALOGUE_PAGE:
            OnItemPage(msg);
            break;
        default:
            break;  // 5001 among them
    }
}

// Counts a page against the limits shared by both downloads and tells whether another may be
// requested. It bounds a server that announces more pages without end. Each download must zero the
// counters first; a negative count adds no records.
bool CItemInfoMgr::CountCheckPage(int32_t count, const char* what) {
    ++m_checkPages;
    m_checkRecords += std::max(count, 0);
    if (m_checkPages < CATALOGUE_PAGE_LIMIT && m_checkRecords < CATALOGUE_RECORD_LIMIT) {
        return true;
    }
    MRV_LOG_WARNING(
        "the server has sent %d pages of %lld %s and still announces more, far "
        "beyond any catalogue (at most %d pages, %lld records); the download stops "
        "and the cache on disk is kept",
        m_checkPages, static_cast<long long>(m_checkRecords), what, CATALOGUE_PAGE_LIMIT,
        static_cast<long long>(CATALOGUE_RECORD_LIMIT));
    return false;
}

// The cursor is the last record id received, or 0 to start from the beginning.
void CItemInfoMgr::SendItemPageRequest(int32_t cursor) const {
    CMsg request(MSG_CATALOGUE_PAGE_REQUEST);
    request.WriteData(&cursor, sizeof cursor);
    GameSend(request, 1);
}

void CItemInfoMgr::StartSetDownload() {
    // A second start would reset the page number and counters under the running download.
    if (m_setDownload) {
        return;  // the running one brings every set
    }
    m_setDownload  = true;
    m_setPage      = 0;
    m_checkPages   = 0;
    m_checkRecords = 0;
    CMsg request(MSG_CATALOGUE_SETS_REQUEST);
    request.WriteData(&m_setPage, sizeof m_setPage);
    GameSend(request, 1);
}

void CItemInfoMgr::TryBuild() {
    // Building waits for both halves: the item records must be final and no set download may be
    // running.
    if (m_listsBuilt == 0 && m_itemsSettled && !m_setDownload) {
        BuildItemLists();
    }
}

void CItemInfoMgr::OnCatalogueStamp(CMsg& msg) {
    // Comes before the early return below, so the descriptions are refreshed even when the lists
    // are already built.
    if (g_pProifoTable != nullptr) {
        g_pProifoTable->CopyTo(m_descriptions);
    }
    if (m_listsBuilt != 0) {
        return;
    }
    int32_t serverStamp = 0, ignoredA = 0, download = 0, ignoredB = 0;
    ReadCatalogueField(msg, serverStamp);
    ReadCatalogueField(msg, ignoredA);
    ReadCatalogueField(msg, download);
    // The unused fields are read too, to reach the one between them and to notice a message that
    // is cut short.
    ReadCatalogueField(msg, ignoredB);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("catalogue stamp %u is short; ignored", msg.GetID());
        return;
    }
    // With stamp 5 held and 7 from the server, m_stamp becomes 7 at once, so the save after the
    // last page stores 7. m_heldStamp keeps 5, to be put back if the page limit stops the
    // download.
    const int32_t held = m_stamp;
    m_stamp            = serverStamp;
    if (serverStamp != held && download != 0) {
        m_heldStamp    = held;
        m_checkPages   = 0;
        m_checkRecords = 0;
        SendItemPageRequest(0);
        return;
    }
    if (serverStamp != held) {
        SaveItemCache();  // the new stamp with the records in hand
    }
    // Without an item download the records in hand are final. No set download is started on this
    // path.
    m_itemsSettled = true;
    TryBuild();
}

void CItemInfoMgr::OnItemPage(CMsg& msg) {
    int32_t count = 0;
    uint8_t more  = 0;
    ReadCatalogueField(msg, count);
    ReadCatalogueField(msg, more);
    if (!CatalogueCountFits(msg, count, PAGE_RECORD_MIN_BYTES, "catalogue records")) {
        return;
    }
    std::vector<std::unique_ptr<CItemInfo>> page;
    // A negative count passes the check above and would become an enormous size without the max.
    page.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        auto    record  = std::make_unique<CItemInfo>();
        uint8_t forSale = 0;
        char    name[CItemInfo::NAME_BYTES];
        ReadCatalogueField(msg, record->recordId);
        ReadCatalogueField(msg, forSale);
        ReadCatalogueField(msg, record->code);
        ReadCatalogueField(msg, record->currency);
        ReadCatalogueField(msg, record->price);
        msg >> name;
        ReadCatalogueField(msg, record->packCount);
        ReadCatalogueField(msg, record->days);
        ReadCatalogueField(msg, record->levelLimit);
        ReadCatalogueField(msg, record->pricePercent);
        // Any nonzero byte becomes 1, because AddRecord compares forSale with exactly 1.
        record->forSale = forSale != 0 ? 1 : 0;

        const int32_t kind = ClassifyItem(record->code);
        // Kind 201 is male although it lies above the female range, which ends at 200. Others,
        // such as 203 or -1, keep GENDER_BOTH.
        if ((kind >= 0 && kind <= 99) || kind == 201) {
            record->gender = GENDER_MALE;
        } else if (kind >= 100 && kind <= 200) {
            record->gender = GENDER_FEMALE;
        }
        ApplyNameMarkers(*record, ItemFieldText(name, sizeof name));
        const std::string_view subCategory =
            ItemFieldText(record->subCategory, sizeof record->subCategory);
        // The sub-category comes from the name, so this can only be tested after ApplyNameMarkers.
        // It overrides the kind found by code, but the gender set above stays.
        if (subCategory == Gbk("药丸")) {
            m_pillCodes.insert(record->code);
            record->category = 22000;
        } else {
            record->category = kind;
        }
        if (record->category == 41000) {
            // The code alone decides here and replaces any sub-category from the name. Code
            // 1000121 gives "进化型", 1000125 "流氓家族", and 1000130 falls between the ranges and gives
            // "全部".
            const int32_t c     = record->code;
            const char*   group = c < 1000120                    ? "可爱型"
                                  : c <= 1000123                 ? "进化型"
                                  : c >= 1000124 && c <= 1000127 ? "流氓家族"
                                  : c >= 1000133 && c <= 1000136 ? "国际巨星"
                                                                 : nullptr;
            SetText(record->subCategory, Gbk(group != nullptr ? group : "全部"));
        } else if (record->category == 42000 || record->category == 43000) {
            SetText(record->subCategory, Gbk(record->code > 1050999 ? "进化型" : "可爱型"));
        }
        page.push_back(std::move(record));
    }
    // The reads above are not checked one by one; this test covers them all before any record
    // reaches AddRecord.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("catalogue page %u is short; ignored", msg.GetID());
        return;
    }

    // Taken before the loop below, which moves the records out and leaves null pointers in the
    // page.
    const int32_t cursor = page.empty() ? 0 : page.back()->recordId;
    for (std::unique_ptr<CItemInfo>& record : page) {
        AddRecord(std::move(record));
    }
    // AddRecord only marks replaced records. One sweep for the whole page removes them before the
    // cache is saved or lists are built.
    PurgeRetired();

    // An empty page gives no cursor to go on from: asking with 0 would start the catalogue over,
    // so paging ends instead.
    if (more != 0 && count > 0) {
        if (CountCheckPage(count, "records")) {
            SendItemPageRequest(cursor);
            return;
        }
        // The old stamp stays with the old file, so the next login checks again.
        m_stamp        = m_heldStamp;
        // The records received so far are used for this session, but SaveItemCache is not called.
        m_itemsSettled = true;
        StartSetDownload();
        return;
    }
    if (more != 0) {
        MRV_LOG_WARNING("a catalogue page announces more but holds no record; paging ends");
    }
    SaveItemCache();
    m_itemsSettled = true;
    // Started only now because OnSetPage names the set slots from the items for sale.
    StartSetDownload();
}

void CItemInfoMgr::OnSetPage(CMsg& msg) {
    int32_t page = 0, count = 0;
    uint8_t more = 0;
    ReadCatalogueField(msg, page);
    ReadCatalogueField(msg, count);
    ReadCatalogueField(msg, more);
    if (!CatalogueCountFits(msg, count, SET_WIRE_BYTES, "sets")) {
        return;
    }
    std::vector<std::unique_ptr<CSetInfo>> sets;
    for (int32_t i = 0; i < count; ++i) {
        auto set = std::make_unique<CSetInfo>();
        // These objects hold just the contents of a set, matched to offers by code; their recordId
        // stays -1.
        ReadCatalogueField(msg, set->code);
        for (CItemInfo& slot : set->slots) {
            ReadCatalogueField(msg, slot.code);
            ReadCatalogueField(msg, slot.packCount);
            ReadCatalogueField(msg, slot.days);
        }
        sets.push_back(std::move(set));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("set page %u is short; ignored", msg.GetID());
        return;
    }
    // The page number is taken from the reply, and the next request counts on from it.
    m_setPage = page;

    if (!sets.empty()) {
        // A slot is named after the last for-sale item of its code.
        std::unordered_map<int32_t, const CItemInfo*> named(HASH_BUCKETS);
        for (const CItemInfo* const item : m_forSaleItems) {
            // Assignment overwrites, which is what makes the last item of a code win.
            named[item->code] = item;
        }
        for (std::unique_ptr<CSetInfo>& set : sets) {
            for (CItemInfo& slot : set->slots) {
                const auto it = named.find(slot.code);
                SetText(slot.name, it != named.end()
                                       ? ItemFieldText(it->second->name, CItemInfo::NAME_BYTES)
                                       : std::string_view());
            }
            // The slots must be named first, since this call copies them into the offers.
            AddSetContents(std::move(set));
        }
    }

    // Adding 1 to the largest int32 would overflow, so such a page is treated as the last one.
    if (more != 0 && m_setPage == std::numeric_limits<int32_t>::max()) {
        MRV_LOG_WARNING("set page %d announces more, but no page comes after it; paging ends",
                        m_setPage);
    } else if (more != 0) {
        // Unlike the item pages, an empty set page may go on, because the page number advances by
        // itself; the page limit still ends it.
        if (CountCheckPage(count, "sets")) {
            ++m_setPage;
            CMsg request(MSG_CATALOGUE_SETS_REQUEST);
            request.WriteData(&m_setPage, sizeof m_setPage);
            GameSend(request, 1);
            return;
        }
        // Stopped by the limit: the lists are built from what arrived, without SaveSetCache.
        m_setDownload = false;
        TryBuild();
        return;
    }
    // Cleared before TryBuild, which refuses to build while the flag is set.
    m_setDownload = false;
    SaveSetCache();
    TryBuild();
}

// --- records -----------------------------------------------------------------------------------

void CItemInfoMgr::AddRecord(std::unique_ptr<CItemInfo> record) {
    // Takes ownership of the record and replaces any earlier one with its id. Both indexes are
    // searched, since an id may have been an item before and a set now. The old record leaves its
    // index here but lives until PurgeRetired, which the caller must run afterwards.
    if (const auto old = m_itemsById.find(record->recordId); old != m_itemsById.end()) {
        RetireRecord(old->second);
        m_itemsById.erase(old);
    }
    if (const auto old = m_setsById.find(record->recordId); old != m_setsById.end()) {
        RetireRecord(old->second);
        m_setsById.erase(old);
    }
    static const std::string& pill = Gbk("药丸");
    if (record->subCategory[0] != '\0' &&
        ItemFieldText(record->subCategory, sizeof record->subCategory) == pill) {
        m_pillCodes.insert(record->code);
    }

    if (IsSetCategory(record->category)) {
        // The earlier record of this id is already retired above, so a set offer that comes back
        // as not for sale disappears from the catalogue.
        if (record->forSale != 1) {
            return;  // a set offer not for sale is not kept
        }
        // The offer is copied into the larger type and the incoming record is freed on return. Its
        // percent is replaced by 100, whatever the server sent.
        auto set          = std::make_unique<CSetInfo>(*record);
        set->pricePercent = 100;
        // Sets already listed by the set pages give it their six items.
        for (const std::unique_ptr<CSetInfo>& contents : m_setContents) {
            // Offers and contents can arrive in either order, so both this loop and AddSetContents
            // join them by code.
            if (contents->code == set->code) {
                set->CopySlots(*contents);
            }
        }
        // The index holds a plain pointer and must be filled before the move, which empties the
        // unique_ptr that owns the set.
        m_setsById[set->recordId] = set.get();
        m_forSaleSets.push_back(std::move(set));
        return;
    }

    CItemInfo* const item       = record.get();
    m_itemsById[item->recordId] = item;
    // Items not for sale are still owned and found by id; they are only left out of this list.
    if (item->forSale == 1) {
        m_forSaleItems.push_back(item);
    }
    m_allItems.push_back(std::move(record));
    if (item->currency == CURRENCY_GOLD_LEAF) {
        m_goldLeafItems.push_back(item);
        FileGoldLeaf(item);
    }
}

void CItemInfoMgr::RetireRecord(CItemInfo* record) {
    // Only marks the record; freeing it now would leave dangling pointers in the lists that still
    // hold it.
    m_retired.insert(record);
}

void CItemInfoMgr::PurgeRetired() {
    if (m_retired.empty()) {
        return;
    }
    const auto retired = [this](const CItemInfo* record) { return m_retired.count(record) != 0; };
    // The containers of plain pointers are swept first. A new member that holds record pointers
    // must be added here, or it would keep pointers to freed records. The two id indexes are
    // absent because AddRecord has already erased their entries.
    for (ItemList* const list :
         {&m_forSaleItems, &m_goldLeafItems, &m_searchResults, &m_petItems, &m_petItems2}) {
        std::erase_if(*list, retired);
    }
    for (ItemList& list : m_goldLeaf) {
        std::erase_if(list, retired);
    }
    for (ListBlock& block : m_lists) {
        for (ItemList& list : block) {
            std::erase_if(list, retired);
        }
    }
    for (CodeMap* const map : {&m_forSaleG, &m_forSaleM, &m_hiddenG, &m_hiddenM}) {
        // These maps are filtered by the record they point to, not by their key.
        std::erase_if(*map, [&](const auto& entry) { return retired(entry.second); });
    }
    for (auto* const map : {&m_setsG, &m_setsM}) {
        std::erase_if(*map, [&](const auto& entry) { return retired(entry.second); });
    }
    // Last the owners, which free them.
    std::erase_if(m_allItems, [&](const auto& record) { return retired(record.get()); });
    std::erase_if(m_forSaleSets, [&](const auto& record) { return retired(record.get()); });
    // The addresses must be forgotten once freed: a later record could get the same address and be
    // taken for a retired one.
    m_retired.clear();
}

void CItemInfoMgr::AddSetContents(std::unique_ptr<CSetInfo> set) {
    // Several offers may share one set code, so the loop goes on after a match. Each offer
    // receives its own copy of the slots.
    for (const std::unique_ptr<CSetInfo>& offer : m_forSaleSets) {
        if (offer->code == set->code) {
            offer->CopySlots(*set);
        }
    }
    // A set listed again replaces its earlier contents, so the set cache never grows by
    // repeats.
    for (std::unique_ptr<CSetInfo>& held : m_setContents) {
        // Runs after the copying above, because the move gives the set away. Freeing the old
        // contents leaves the offers untouched, as they hold copies.
        if (held->code == set->code) {
            held = std::move(set);
            return;
        }
    }
    m_setContents.push_back(std::move(set));
}
