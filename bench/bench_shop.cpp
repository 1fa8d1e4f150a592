// An idle frame of the mall with a full page of eight coats and the strip's three rows zooming in
// and out: the shop's main step (dialogs, fill passes, the zoom of the cells' views) and the
// screen drawn on the sample installation with a recording device, the cells' figures included.
// Goal: under 50 µs a frame, and no allocation once the page is filled.

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEventSink.h"
#include "BenchAllocations.h"
#include "MrvUIMgr.h"
#include "SampleBenchWorld.h"
#include "avatar/AvatarModel.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"
#include "system/RenderSysD3D.h"

namespace {

// Eight men's coats on the sample figures: six of the sample dress table and two more rows of
// its meshes.
constexpr int32_t BENCH_COATS[] = {1247, 1239, 1242, 1133, 2201, 15100, 1248, 1240};

// Feeds the catalogue the way the network does, with two hand-built messages passed to OnMsg: a
// page with the eight coats, then a sets message with no entries. The caller checks AreListsBuilt
// afterwards, so both have to be delivered before the shop is created.
void BuildCoats(CItemInfoMgr& catalogue) {
    // Codes 1248 and 1240 get their rows here, before the page that offers them, because the
    // benchmark later requires a coat on the figure in each grid cell.
    LoadDressTableText("1248 vest_man_coat1247.x\n1240 racer_man_coat1239.x\n");
    CMsg          page(MSG_CATALOGUE_PAGE);
    const int32_t count = static_cast<int32_t>(std::size(BENCH_COATS));
    const uint8_t more  = 0;
    page.WriteData(&count, 4).WriteData(&more, 1);
    int32_t id = 1;
    // Rows are packed without field tags, so the order and byte widths of the writes are the
    // format. The first row is id 1, code 1247, price 101; the last is id 8, code 1240, price 108.
    for (const int32_t code : BENCH_COATS) {
        const uint8_t     forSale = 1, currency = 1, percent = 90;
        const int32_t     price = 100 + id;
        const int16_t     pack = -1, days = -1, level = 1;
        const std::string name  = Gbk("外套") + std::to_string(id);
        page.WriteData(&id, 4).WriteData(&forSale, 1).WriteData(&code, 4);
        page.WriteData(&currency, 1).WriteData(&price, 4);
        // The extra byte sends the terminating zero along with the name.
        page.WriteData(name.c_str(), name.size() + 1);
        page.WriteData(&pack, 2).WriteData(&days, 2).WriteData(&level, 2).WriteData(&percent, 1);
        ++id;
    }
    page.Clear();
    catalogue.OnMsg(page);
    CMsg          sets(MSG_CATALOGUE_SETS);
    const int32_t first = 0, none = 0;
    sets.WriteData(&first, 4).WriteData(&none, 4).WriteData(&more, 1);
    sets.Clear();
    catalogue.OnMsg(sets);
}

// The try-on buttons whose hover zooms a cell's view: the grid's eight, then the strip's three.
std::vector<Ctl2D::CCtlButton*> ZoomButtons() {
    // Needs the shop's screen loaded, since the buttons are looked up by name, from fitnormal_1
    // upwards and then from rmd_fit_1. A control that is absent or of another type is left out, so
    // the caller compares the size with the expected total.
    std::vector<Ctl2D::CCtlButton*> buttons;
    for (const auto& [prefix, count] : {std::pair{"fitnormal_", CStateShop::GRID_CELLS},
                                        std::pair{"rmd_fit_", CStateShop::STRIP_ROWS}}) {
        for (int32_t cell = 1; cell <= count; ++cell) {
            if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(
                    g_pMrvUIMgr->FindControl(prefix + std::to_string(cell)))) {
                buttons.push_back(button);
            }
        }
    }
    return buttons;
}

void BM_ShopIdleFrameZoomingCells(benchmark::State& state) {
    CSampleBenchWorld world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    CBenchUi       ui;
    CPlayerInfoMgr players;
    CPlayerInfo    local;
    SetText(local.nickname, "bench");
    local.gender = 1;
    local.FillDefaultParts();
    players.AddPlayer(local, true, true);
    CItemInfoMgr catalogue;
    catalogue.SetCacheDir("/nonexistent/marivo-bench");
    BuildCoats(catalogue);
    if (!catalogue.AreListsBuilt()) {
        state.SkipWithError("the coats' catalogue was not built");
        return;
    }
    Ctl2D::CCtlAvtShow::CreateHierarchy();
    uint32_t clock = 100000;
    // From here time moves only when the benchmark sets it, so fill passes and zoom steps do not
    // depend on how fast the machine runs.
    ClockSetManual(clock);
    {
        CStateShop shop;
        shop.Load2DInterface();
        shop.Initialize();
        Ctl2D::CCtlEventSink* const clothing = ui->FindControl("Shop_1");
        if (clothing == nullptr) {
            state.SkipWithError("the mall's screen was not loaded");
            return;
        }
        // Raises the button's click directly, with no pointer input, to open the page of coats.
        clothing->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, clothing, 0);
        // Runs one pass more than FILL_PASSES, each 1 ms beyond the pass interval, so that no pass
        // is held back by the clock.
        for (int32_t pass = 0; pass < CStateShop::FILL_PASSES + 1; ++pass) {
            clock += CStateShop::FILL_PASS_MS + 1;
            ClockSetManual(clock);
            shop.MainStep();
        }
        if (shop.GetCellsLoaded() < CStateShop::GRID_CELLS) {
            state.SkipWithError("the page of coats was not filled");
            return;
        }
        int32_t dressed = 0;
        for (const Ctl2D::CCtlAvtShow* const view : shop.GetCellSet().view) {
            // A view counts only with a model that has part 2; a null view or model adds 0 and so
            // fails the check below.
            dressed += view != nullptr && view->mainModel != nullptr &&
                               view->mainModel->GetPart(2) != nullptr
                           ? 1
                           : 0;
        }
        if (dressed != CStateShop::GRID_CELLS) {
            state.SkipWithError("the cells' figures do not all wear their coats");
            return;
        }
        const std::vector<Ctl2D::CCtlButton*> zooming = ZoomButtons();
        if (zooming.size() != CStateShop::GRID_CELLS + CStateShop::STRIP_ROWS) {
            state.SkipWithError("the cells' try-on buttons were not all found");
            return;
        }
        CRenderDevice* const device = g_pRenderSys->GetDevice();
        const auto           frame  = [&](int32_t step) {
            // Every fourth frame the pointer enters or leaves every cell: the zoom never stops.
            if (step % CStateShop::ZOOM_STEPS == 0) {
                // Alternates 0 for entering and 1 for leaving: with four zoom steps, step 0 gives
                // 0, step 4 gives 1 and step 8 gives 0 again.
                const int32_t leaving = (step / CStateShop::ZOOM_STEPS) % 2;
                for (Ctl2D::CCtlButton* const button : zooming) {
                    button->m_onHover.Invoke(button, leaving);
                }
            }
            clock += CStateShop::ZOOM_MS + 1;
            ClockSetManual(clock);
            shop.MainStep();
            device->BeginScene();
            ui->RenderMainLayers();
            device->EndScene();
            // Drops the recorded calls after each frame, otherwise they would pile up and the
            // list's growth could be counted as allocations.
            world.Recording().ClearCalls();
        };
        // With four zoom steps, 64 frames make eight full zooms in and out. The last phase is a
        // leaving one, so the timed run, restarting at step 0, carries on with an entering one.
        for (int32_t warm = 0; warm < 64; ++warm) {
            frame(warm);
        }
        int32_t step = 0;
        // Zeroed only after the warm-up, so what setup and the first frames allocate is not held
        // against the timed ones.
        g_benchAllocations = 0;
        for (auto _ : state) {
            frame(step++);
        }
        // The count is the total over all timed frames, so a single allocation in any of them
        // fails the benchmark.
        if (g_benchAllocations != 0) {
            state.SkipWithError(
                ("the idle frames allocated " + std::to_string(g_benchAllocations.load())).c_str());
        }
        shop.Exit();
    }
    // The inner block has ended, so the shop and its views are destroyed before the hierarchy is
    // released.
    ClockSetReal();
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
}
BENCHMARK(BM_ShopIdleFrameZoomingCells)->Unit(benchmark::kMicrosecond);

}  // namespace
