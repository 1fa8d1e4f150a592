#pragma once

// The shop catalogue as the server publishes it: every offer of an item or an outfit set, kept
// between sessions in two cache files so that a login normally needs only the catalogue stamp,
// and, once complete, arranged into the keyed lists the shop pages through and the lookups by
// code. One manager per login; main thread only.
//
// The one rule of ownership: `allItems`, `forSaleSets` and `setContents` own the records; every
// other list and map only points, and a record the server sends again leaves all of them before
// it is freed. A download adds or replaces records by record id and deletes nothing.
//
// Exchange: CheckItemCache loads the caches and sends the cached stamp (5012). An unchanged
// stamp (5013) builds the lists from the cache; a new one pages the items (5014/5015), writes
// the item cache, pages the sets (5010/5011), writes the set cache and builds. The lists are
// built once, when the items are settled and no set download is running.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ItemInfo.h"
#include "ProifoTable.h"

class CMsg;
class CAvatarInfo;
struct CStarItem;

using ItemList = std::vector<CItemInfo*>;

// Told once, when the lists are ready.
class IItemListListener {
public:
    virtual ~IItemListListener()    = default;
    virtual void OnItemListsBuilt() = 0;
};

// Reads a catalogue name's markers ("#" tag, "^" sponsor, "&" festive, "%" hot, one-yuan,
// newest or upgrade, "$", "@" sub-category) into the record's flags, tag text, sub-category and
// name. Each marker counts once, at its first occurrence; texts are cut on a whole character.
void ApplyNameMarkers(CItemInfo& record, std::string_view name);

class CItemInfoMgr;
inline CItemInfoMgr* g_pItemInfoMgr = nullptr;

class CItemInfoMgr {
public:
    static constexpr int32_t     CACHE_VERSION    = 2;
    static constexpr size_t      ITEM_RECORD_SIZE = 156;
    static constexpr size_t      SET_RECORD_SIZE  = 364;
    static constexpr size_t      SUB_LISTS        = 8;
    static constexpr int32_t     SUB_LIST_STEP    = 11111;
    static constexpr int32_t     CURRENCY_STEP    = 255;
    static constexpr const char* ITEM_CACHE       = "iteminfo.dat";
    static constexpr const char* SET_CACHE        = "setinfo.dat";
    // One check of the cache against the server: a real catalogue is some tens of thousands of
    // records on a few dozen pages (a page holds at most 2,978 records, 1,260 sets). Past these
    // the server pages without end: the check stops and the files on disk stay as they were.
    static constexpr int32_t CATALOGUE_PAGE_LIMIT   = 1000;
    static constexpr int64_t CATALOGUE_RECORD_LIMIT = 100000;

    CItemInfoMgr();
    ~CItemInfoMgr();
    CItemInfoMgr(const CItemInfoMgr&)            = delete;
    CItemInfoMgr& operator=(const CItemInfoMgr&) = delete;
    void          Detach();  // clears the global pointer alone

    // --- exchange ---
    void    OnMsg(CMsg& msg);  // 5011, 5013, 5015; 5001 and the rest are ignored
    void    CheckItemCache();  // once per manager: loads the caches and sends 5012
    // The check, unless one has started or the lists are built; true when it started one.
    bool    CheckItemCacheOnce();
    bool    IsCheckStarted() const { return m_checkStarted != 0; }
    bool    AreListsBuilt() const { return m_listsBuilt != 0; }
    int32_t GetStamp() const { return m_stamp; }
    // The folder of the cache files; the user's cache folder unless a test sets another.
    void                  SetCacheDir(std::filesystem::path dir) { m_cacheDir = std::move(dir); }
    std::filesystem::path GetCacheDir() const;

    static int32_t ClassifyItem(int32_t code);

    // --- cache files ---
    void        SaveItemCache() const;  // allItems then forSaleSets, with the stamp
    void        SaveSetCache() const;   // setContents
    std::string MakeItemCache() const;  // the file's bytes, CRC included
    std::string MakeSetCache() const;
    // The readers behind the check: each checks the whole file before it takes a record; a
    // bad file is deleted from the cache folder and changes nothing (false). A good item cache
    // goes on to the set cache, or asks for the sets.
    bool LoadItemCache(const std::string& bytes);
    bool LoadSetCache(const std::string& bytes);
    // The transform of one record's bytes; applying it twice gives them back.
    static void EncodeItemRecord(uint8_t* record);
    static void DecodeItemRecord(uint8_t* record) { EncodeItemRecord(record); }
    static void EncodeSetRecord(uint8_t* record);
    static void DecodeSetRecord(uint8_t* record) { EncodeSetRecord(record); }

    // --- lists and lookups ---
    void BuildItemLists();  // ends with BuildSetLists; both run once per manager
    void BuildSetLists();
    void AddToSubLists(CItemInfo* record, int32_t key, int32_t group, std::string_view text);
    void SelectList(uint8_t female, uint8_t groupA);
    bool FindStarItem(int32_t code, CStarItem& out) const;
    bool SearchByName(std::string_view query, uint8_t gender, uint8_t currencyFlag);
    void CollectPetItems(int32_t petKind, uint8_t currencyFlag, const CAvatarInfo* pet);
    void CollectPetItems2(int32_t petKind, uint8_t currencyFlag, const CAvatarInfo* pet);
    bool IsPill(int32_t code) const { return m_pillCodes.count(code) != 0; }
    bool IsSpecialTool(int32_t code) const { return m_specialTools.count(code) != 0; }
    bool GetSpecialToolIndex(int32_t code, int32_t& index) const;
    // The shop's recent lists: the record moves to the front of the item or set list `key`,
    // an older entry of it leaves, and at most RECENT_ENTRIES stay. A key without a list
    // records nothing.
    static constexpr size_t RECENT_ENTRIES = 20;
    void                    PushRecent(int32_t key, const CItemInfo* record);

    void AddListener(IItemListListener* listener) { m_listeners.push_back(listener); }
    void RemoveListener(IItemListListener* listener);

    // A list by key: null when the key has none.
    const ItemList*                 FindItemList(int32_t key) const;
    const ItemList*                 FindSetList(int32_t key) const;
    int32_t                         GetTabKey(int32_t tabId) const;        // -1 for an unknown tab
    int32_t                         GetNameGroup(int32_t category) const;  // 0 for none
    const std::vector<std::string>* GetNameGroupNames(int32_t group) const;
    const CItemInfo*                FindForSale(int32_t code, uint8_t currency) const;  // 0 G, 1 M
    const CItemInfo*                FindHidden(int32_t code, uint8_t currency) const;
    // A record by its product id, as the flash sale names its products; null for none.
    const CItemInfo*                FindProduct(int32_t productId) const;
    const CSetInfo*                 FindSet(int32_t code, uint8_t currency) const;
    const std::string*              FindDescription(int32_t code) const;

    const std::vector<std::unique_ptr<CItemInfo>>& GetAllItems() const { return m_allItems; }
    const std::vector<std::unique_ptr<CSetInfo>>&  GetForSaleSets() const { return m_forSaleSets; }
    const std::vector<std::unique_ptr<CSetInfo>>&  GetSetContents() const { return m_setContents; }
    const ItemList& GetForSaleItems() const { return m_forSaleItems; }
    const ItemList& GetGoldLeafItems() const { return m_goldLeafItems; }
    const ItemList& GetGoldLeafList(int index) const { return m_goldLeaf[index & 3]; }  // A..D
    const ItemList* GetCurrentList() const { return m_currentList; }
    const ItemList& GetSearchResults() const { return m_searchResults; }
    const ItemList& GetPetItems() const { return m_petItems; }
    const ItemList& GetPetItems2() const { return m_petItems2; }
    const std::set<int32_t>& GetPillCodes() const { return m_pillCodes; }

private:
    using ListBlock = std::array<ItemList, SUB_LISTS>;
    using CodeMap   = std::unordered_map<int32_t, CItemInfo*>;

    void      RegisterKeyTables();
    void      RegisterBlock(std::unordered_map<int32_t, ItemList*>& keys,
                            std::initializer_list<int32_t>          baseKeys);
    ItemList* ListOf(int32_t key);
    ItemList* SetListOf(int32_t key);

    void OnCatalogueStamp(CMsg& msg);  // 5013
    void OnItemPage(CMsg& msg);        // 5015
    void OnSetPage(CMsg& msg);         // 5011
    void SendItemPageRequest(int32_t cursor) const;
    // Counts a page that announces more: false, logged, once the download passed its limits.
    bool CountCheckPage(int32_t count, const char* what);
    void StartSetDownload();
    void TryBuild();

    // Takes a record read from a page or the cache: replaces one with the same record id,
    // keeps a set offer only while it is for sale, files an item in the arrival lists.
    void AddRecord(std::unique_ptr<CItemInfo> record);
    void RetireRecord(CItemInfo* record);
    void PurgeRetired();
    void AddSetContents(std::unique_ptr<CSetInfo> set);
    void FileGoldLeaf(CItemInfo* record);  // into the gold-leaf lists A..D

    std::string ReadCacheFile(const char* name, bool& exists) const;
    void        RefuseCacheFile(const char* name, const std::string& why) const;

    void CollectPets(int32_t category, int32_t petKind, uint8_t currencyFlag,
                     const CAvatarInfo* pet, ItemList& out) const;

    // Exchange state.
    uint8_t               m_stampSent    = 0;
    uint8_t               m_checkStarted = 0;
    uint8_t               m_listsBuilt   = 0;
    int32_t               m_stamp        = 0;
    int32_t               m_version      = 0;
    int32_t               m_setPage      = 0;
    bool                  m_itemsSettled = false;  // the stamp answered and any download done
    bool                  m_setDownload  = false;  // 5010 sent, the last 5011 not yet read
    int32_t               m_heldStamp    = 0;      // the cache's stamp before this check
    int32_t               m_checkPages   = 0;      // pages (5015 or 5011) of this download
    int64_t               m_checkRecords = 0;      // records or sets of this download
    std::filesystem::path m_cacheDir;

    std::vector<IItemListListener*> m_listeners;

    // Records: the owners, then the arrival lists that point into them.
    std::vector<std::unique_ptr<CItemInfo>> m_allItems;
    std::vector<std::unique_ptr<CSetInfo>>  m_forSaleSets;
    std::vector<std::unique_ptr<CSetInfo>>  m_setContents;
    ItemList                                m_forSaleItems;
    ItemList                                m_goldLeafItems;
    std::array<ItemList, 4>                 m_goldLeaf;  // A, B, C, D
    CodeMap                                 m_itemsById;
    std::unordered_map<int32_t, CSetInfo*>  m_setsById;
    std::unordered_set<const CItemInfo*>    m_retired;

    // Lists and lookups.
    std::vector<ListBlock>                                m_lists;
    std::unordered_map<int32_t, ItemList*>                m_itemListKeys;
    std::unordered_map<int32_t, ItemList*>                m_setListKeys;
    std::unordered_map<int32_t, int32_t>                  m_tabKeys;
    std::unordered_map<int32_t, int32_t>                  m_nameGroupOf;
    std::unordered_map<int32_t, std::vector<std::string>> m_nameGroups;
    CodeMap                                               m_forSaleG, m_forSaleM;
    CodeMap                                               m_hiddenG, m_hiddenM;
    std::unordered_map<int32_t, CSetInfo*>                m_setsG, m_setsM;
    ProifoMap                                             m_descriptions;
    ItemList                                              m_searchResults;
    ItemList                                              m_petItems, m_petItems2;
    const ItemList*                                       m_currentList = nullptr;
    std::set<int32_t>                                     m_pillCodes;
    std::map<int32_t, int32_t>                            m_specialTools;
};
