// The catalogue's costs at a login: loading a 20,000-record item cache from its file (goal:
// under 10 ms), and building the shop's lists from it (goal: under 20 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/UserDirs.h"

namespace {

// The record count must stay a multiple of the page size, as each page is written full: 20000 /
// 1000 gives 20 pages.
constexpr int32_t RECORD_COUNT = 20000;
constexpr int32_t PAGE_RECORDS = 1000;

// A catalogue of varied records: men's and women's parts with sub-categories and tags, offers
// of one code in both currencies and several durations, tools, pets and sets.
std::string MakeCacheBytes() {
    // Gives each code from 1000 to 8999 a part by its last digit: 1000 becomes "1000
    // bench_man_hair.x" and 1009 a "_woman_one". The range covers the ordinary codes made below,
    // and the table is loaded before any page is handled.
    std::string       dress;
    const char* const parts[] = {"_man_hair",   "_man_coat",   "_man_pant",   "_man_shoes",
                                 "_woman_hair", "_woman_coat", "_woman_pant", "_woman_shoes",
                                 "_man_one",    "_woman_one"};
    for (int32_t code = 1000; code < 9000; ++code) {
        dress += std::to_string(code) + " bench" + parts[code % 10] + ".x\n";
    }
    LoadDressTableText(dress);

    const std::string subs[] = {Gbk("时尚") + "@", Gbk("休闲") + "@", Gbk("清纯酷炫") + "@", ""};
    const std::string tags[] = {Gbk("最新") + "%", Gbk("热销") + "%", "", "", "7#"};
    CItemInfoMgr      mgr;
    // Keeps this temporary manager away from a real cache folder; its result is taken from memory
    // at the end.
    mgr.SetCacheDir("/nonexistent/marivo-bench");
    for (int32_t first = 0; first < RECORD_COUNT; first += PAGE_RECORDS) {
        CMsg          page(MSG_CATALOGUE_PAGE);
        const int32_t count = PAGE_RECORDS;
        // Tells the manager whether another page follows: at first = 18000, 19000 < 20000 gives 1,
        // and at 19000 the last page gives 0.
        const uint8_t more  = first + PAGE_RECORDS < RECORD_COUNT ? 1 : 0;
        page.WriteData(&count, 4).WriteData(&more, 1);
        for (int32_t i = first; i < first + count; ++i) {
            const int32_t id      = i + 1;
            const uint8_t forSale = i % 17 == 0 ? 0 : 1;
            // Records 3, 4 and 5 share code 1001, with currencies 1, 0 and 1 and days -1, 30 and
            // 30. The highest ordinary code is 1000 + 19999 / 3 = 7666, so the modulo does not
            // wrap at this record count.
            int32_t       code    = 1000 + (i / 3) % 8000;  // three offers per code
            // The three overrides run in order and the last match wins: record 50 becomes 100050,
            // while 4850, divisible by both 50 and 97, ends as 1040350.
            if (i % 50 == 0)
                code = 100000 + i % 1000;  // tools
            if (i % 97 == 0)
                code = 1040000 + i % 500;  // pet dress
            if (i % 211 == 0)
                code = 600000 + i;  // sets
            const uint8_t     currency = static_cast<uint8_t>(i % 7 == 0 ? 4 : i % 2);
            const int32_t     price    = 100 + (i * 37) % 5000;
            const std::string name     = tags[i % 5] + subs[i % 4] + "item" + std::to_string(i);
            const int16_t     pack = -1, days = static_cast<int16_t>(i % 3 == 0 ? -1 : 30);
            const uint16_t    level   = 1;
            const uint8_t     percent = 100;
            // The order and byte widths of these writes are the record's layout in the message, so
            // a change to either must match what OnMsg reads.
            page.WriteData(&id, 4).WriteData(&forSale, 1).WriteData(&code, 4);
            page.WriteData(&currency, 1).WriteData(&price, 4);
            page << name;
            page.WriteData(&pack, 2).WriteData(&days, 2).WriteData(&level, 2);
            page.WriteData(&percent, 1);
        }
        page.Clear();
        mgr.OnMsg(page);
    }
    return mgr.MakeItemCache();
}

// Makes the cache once and writes it to a scratch folder of its own, which the destructor removes.
// A failure to create the folder or write the file aborts, since no timing would mean anything
// without it.
struct BenchCache {
    BenchCache() {
        std::string folder = (std::filesystem::temp_directory_path() / "bench_cat_XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            abort();
        }
        dir           = folder;
        bytes         = MakeCacheBytes();
        int32_t count = 0;
        // The count is copied out of the header at byte 8, as the string's bytes need not be
        // aligned for an int32_t.
        std::memcpy(&count, bytes.data() + 8, sizeof count);
        records = static_cast<size_t>(count);
        if (!WriteFileAtomic(dir / CItemInfoMgr::ITEM_CACHE, bytes)) {
            abort();
        }
        // The set cache stays absent: a login with it would only add the sets.
    }
    ~BenchCache() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::string           bytes;
    size_t                records = 0;  // as the header counts them
};

// Built on first use and kept until the program exits. Both benchmarks first reach it while their
// timing is paused or, for the byte count, after the loop, so building it is never timed.
BenchCache& Cache() {
    static BenchCache cache;
    return cache;
}

// Gives a fresh manager with its records loaded but BuildItemLists not yet called, the state a
// list-building pass starts from.
std::unique_ptr<CItemInfoMgr> CheckedCatalogue() {
    auto mgr = std::make_unique<CItemInfoMgr>();
    mgr->SetCacheDir(Cache().dir);
    mgr->CheckItemCache();
    return mgr;
}

// Each pass loads into a new manager; creating and destroying it are kept off the clock.
void BM_LoadItemCache(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto mgr = std::make_unique<CItemInfoMgr>();
        mgr->SetCacheDir(Cache().dir);
        state.ResumeTiming();
        mgr->CheckItemCache();
        // Sets are held apart from the other items, so the two sizes are added before being
        // compared with the header's count.
        if (mgr->GetAllItems().size() + mgr->GetForSaleSets().size() != Cache().records) {
            state.SkipWithError("the cache did not load whole");
            break;
        }
        state.PauseTiming();
        mgr.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Cache().bytes.size()));
}
BENCHMARK(BM_LoadItemCache)->Unit(benchmark::kMillisecond);

void BM_BuildItemLists(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto mgr = CheckedCatalogue();
        state.ResumeTiming();
        mgr->BuildItemLists();
        // The built flag is tested first, so the list is looked up only once the lists exist; an
        // empty list also fails the run.
        if (!mgr->AreListsBuilt() || mgr->FindItemList(2)->empty()) {
            state.SkipWithError("the lists were not built");
            break;
        }
        state.PauseTiming();
        mgr.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildItemLists)->Unit(benchmark::kMillisecond);

}  // namespace
