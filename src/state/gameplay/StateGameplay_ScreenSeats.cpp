// The play screen's item battle panels and the festive controls of each seat: the gift
// pictures, counts and name labels the gift reveals after the song fill, made by hand in each
// seat panel, and each seat's festive layout.

#include <memory>
#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/RenderSysD3D.h"

using Ctl2D::CCtlEventSink;
using namespace playscreen;

namespace {

// Text colour of the five name labels in rows 11 to 15; the other labels and numbers keep their
// own look.
constexpr uint32_t kNameColour = 0xFFE6FF3F;

// Additive: the glow adds to what is below it.
void Additive(Ctl2D::CCtlWindow* window) {
    // The glow is scaled by its own alpha and what is already drawn keeps its full weight, so
    // black parts of the picture leave the stage unchanged.
    window->m_blendSource = BlendFactor::SrcAlpha;
    window->m_blendDest   = BlendFactor::One;
}

}  // namespace

// Looks up the item battle controls and effects by name and puts them in their opening state. Each
// name goes through Find before Control is asked for it; keep that order when adding one.
void CPlayScreen::BuildItemBattle() {
    const PlayScreenSetup& s = m_setup;
    for (const char* name : {"ItemBattle", "ItemBattle1", "ItemBattle2", "ItemBattle3"}) {
        Find(name);
    }
    for (const char* name : {"TransItemBattle1", "TransItemBattle2", "ScaleItem1", "ScaleItem2",
                             "ScaleItem3", "ScaleItem4", "CirItem1", "CirItem2", "CirItem3"}) {
        FindFx(name, true);
    }
    for (const char* name : {"ItemBattle", "ItemBattle1", "ItemBattle2", "ItemBattle3"}) {
        Show(Control(name), false);
    }
    // The star number is glued to the end of the name, so star 2 uses "ScaleItemStar2",
    // "ScaleItemStar12" and "ScaleItemStar22". The numbers must stay single digits, or names of
    // different stars would meet.
    for (int j = 1; j <= 6; ++j) {
        const std::string n = std::to_string(j);
        Show(Find("ItemStar" + n), false);
        FindFx("ScaleItemStar" + n, true);
        FindFx("ScaleItemStar1" + n, true);
        FindFx("ScaleItemStar2" + n, true);
    }
    Gauge(Find("itemtimer_progress"), 0);
    for (const char* name : {"ItemTimer1", "ItemTimer2", "TimeBack1", "TimeBack2"}) {
        Find(name);
    }
    Gauge(Find("itemtimer_progress1"), 0);
    // There are two sets of timer controls, and both are looked up before one is hidden: direction
    // 1 keeps the TimeBack pair with itemtimer_progress1, other directions keep the ItemTimer pair
    // with itemtimer_progress.
    if (s.noteDirection == 1) {
        for (const char* name : {"ItemTimer1", "ItemTimer2", "itemtimer_progress"}) {
            Show(Control(name), false);
        }
    } else {
        for (const char* name : {"TimeBack1", "TimeBack2", "itemtimer_progress1"}) {
            Show(Control(name), false);
        }
    }
    Show(Find("winitem"), false);
    Show(Find("winItemshanbi"), false);
    Reset(FindFx("AlphaItemshanbi"));
    Show(Find("winItemfantan"), false);
    Reset(FindFx("AlphaItemfantan"));
    // Choice 1 shows the three yaowan controls, 2 shanbi and 3 fantan; with another value all five
    // stay hidden. The yaowan controls are disabled whatever the choice, the other two just when
    // they are shown.
    for (int i = 0; i < 3; ++i) {
        CCtlEventSink* const pill = Find("yaowan" + std::to_string(i));
        Show(pill, s.battleItemChoice == 1);
        Disable(pill);
    }
    Show(Find("shanbi"), s.battleItemChoice == 2);
    Show(Find("fantan"), s.battleItemChoice == 3);
    if (s.battleItemChoice == 2) {
        Disable(Control("shanbi"));
    } else if (s.battleItemChoice == 3) {
        Disable(Control("fantan"));
    }
    // Shifts the choice controls and the two win windows 265 to the side to suit this note
    // direction. It is an offset from where the layout put them, not a position.
    if (s.noteDirection == 1) {
        for (const char* name : {"yaowan0", "yaowan1", "yaowan2", "shanbi", "fantan",
                                 "winItemshanbi", "winItemfantan"}) {
            Move(Control(name), 265, 0);
        }
    }
    Find("itemtimer");
    Show(Find("itemavtar"), false);
    if (s.gameKind == 5) {
        for (int i = 0; i < 6; ++i) {
            Show(Find("avttarget" + std::to_string(i)), false);
            Show(Find("avttarpet" + std::to_string(i)), false);
            ShowFrame(Find("item" + std::to_string(i)), m_itemFrames[0]);
        }
    }
}

// Rows 1..45 of the seat overlay table; rows 8..10 and 16 stay empty.
void CPlayScreen::BuildFestiveSeatControls() {
    // Kind 1 takes the red picture set and kinds 2 and 3 share the other. The host is tested here
    // because the layouts at the end call it without a further test.
    const uint8_t kind = m_setup.festiveKind;
    if (kind < 1 || kind > 3 || CDialogBase::UI() == nullptr) {
        return;
    }
    const bool            red = kind == 1;
    // Stays in force until the function returns, so it spans the bare picture names below; the XML
    // layouts spell out their folder themselves.
    const CPicFolderScope folder("GamePlay\\HongBao\\");
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        // Row 0 holds the seat panels, which have to be there already: they are the parents of
        // what is made here, and a seat without one is skipped.
        Ctl2D::CCtlWindow* const seat = m_seatOverlay[0][i];
        if (seat == nullptr) {
            continue;
        }
        auto label = [&](size_t row, const char* picture, const DevRect& rect) {
            // The unique_ptr frees the label if Create fails; the table entry is then left
            // untouched and the caller gets null, so callers test the result before styling it.
            // After success the table keeps a plain pointer that must not be deleted.
            auto made = std::make_unique<Ctl2D::CCtlLabel>();
            if (!made->Create(picture, &rect, seat, 1)) {
                MRV_LOG_WARNING("festive row %zu of seat %zu could not be made", row, i);
                return static_cast<Ctl2D::CCtlLabel*>(nullptr);
            }
            made->Show(false);
            m_seatOverlay[row][i] = made.get();
            return made.release();  // the seat panel owns it
        };
        // Works as label does, but returns nothing because no caller styles a number further.
        auto number = [&](size_t row, const char* digits, const DevRect& rect) {
            auto made = std::make_unique<Ctl2D::CCtlNumLabel>();
            if (!made->Create(&rect, 3, digits, 2, seat)) {
                MRV_LOG_WARNING("festive row %zu of seat %zu could not be made", row, i);
                return;
            }
            made->Show(false);
            m_seatOverlay[row][i] = made.release();
        };
        auto glow = [&](size_t row, const DevRect& rect) {
            if (Ctl2D::CCtlLabel* const l = label(row, "hongbaoeft.an", rect)) {
                Additive(l);
                l->m_stretch = 1;
            }
        };
        // These are the lower edges of 100 by 100 glows set 50 apart, so neighbours overlap by
        // half: row 1 spans 90 to 190 and row 2 spans 140 to 240.
        static constexpr int32_t kGlowY[5] = {190, 240, 290, 340, 390};
        for (size_t k = 0; k < 5; ++k) {
            glow(1 + k, {-70, kGlowY[k] - 100, 30, kGlowY[k]});
        }
        glow(6, {-65, -185, 35, -85});
        glow(7, {-65, -135, 35, -35});
        if (Ctl2D::CCtlLabel* const l = label(17, "hongbaoupeft.an", {-115, -256, 131, 0})) {
            Additive(l);
        }
        // Made group by group in this order, which sets which draws over which where they meet.
        static constexpr int32_t kB[2] = {-168, -118};
        // Turns a base height into the picture's rectangle for the set in use. For b = -168 red
        // gives {-40, -140, 110, 110}, the other set {-70, -185, 80, 60}.
        const auto otherGift = [red](int32_t b) {
            return red ? DevRect{-40, b + 28, 110, b + 278} : DevRect{-70, b - 17, 80, b + 228};
        };
        for (size_t k = 0; k < 2; ++k) {
            label(28 + k, red ? "otherdahongbao.an" : "otherqiaokeli.an", otherGift(kB[k]));
        }
        // Rows 30 and 31 use the same rectangles as 28 and 29, so the two kinds of gift stand in
        // one place and should not be shown together.
        for (size_t k = 0; k < 2; ++k) {
            label(30 + k, red ? "otherxiaohongbao.an" : "otherxianhua.an", otherGift(kB[k]));
        }
        for (size_t k = 0; k < 2; ++k) {
            const int32_t b = kB[k];
            number(32 + k, red ? "otherdahongbaonum.an" : "qiaokelinum.an",
                   red ? DevRect{20, b + 40, 170, b + 298} : DevRect{20, b, 170, b + 258});
        }
        for (size_t k = 0; k < 2; ++k) {
            const int32_t b = kB[k];
            number(34 + k, red ? "otherxiaohongbaonum.an" : "xianhuanum.an",
                   red ? DevRect{10, b + 40, 170, b + 298} : DevRect{20, b, 170, b + 258});
        }
        // Base heights from the lowest line to the highest, 51 apart in kC and 50 in kV. The loops
        // over them count rows downwards, so the rows run from top to bottom: row 11 has its name
        // at 130 to 165, row 15 at 334 to 369.
        static constexpr int32_t kC[5] = {369, 318, 267, 216, 165};
        static constexpr int32_t kV[5] = {330, 280, 230, 180, 130};
        for (size_t k = 0; k < 5; ++k) {
            const int32_t c = kC[k];
            if (Ctl2D::CCtlLabel* const name = label(15 - k, "empty.an", {-15, c - 35, 85, c})) {
                name->SetTextColour(kNameColour);
                name->SetFontWeight(700);
                name->SetSingleLine(false);
            }
        }
        // The lambda captures just red; kC and kV can be used inside because they are static. For
        // k = 0 red gives {52, 357, 135, 399}, the other set {20, 72, 170, 330}.
        const auto ownCount = [red](size_t k) {
            return red ? DevRect{52, kC[k] - 12, 135, kC[k] + 30}
                       : DevRect{20, kV[k] - 258, 170, kV[k]};
        };
        const auto ownGift = [red](size_t k) {
            return red ? DevRect{-60, kC[k] - 55, 100, kC[k] + 165}
                       : DevRect{-70, kV[k] - 275, 80, kV[k] - 30};
        };
        // Fills rows 40 down to 36, and the next loop 45 down to 41 with the same rectangles, one
        // row block for each kind of gift.
        for (size_t k = 0; k < 5; ++k) {
            number(40 - k, red ? "mydahongbaonum.an" : "qiaokelinum.an", ownCount(k));
        }
        for (size_t k = 0; k < 5; ++k) {
            number(45 - k, red ? "myxiaohongbaonum.an" : "xianhuanum.an", ownCount(k));
        }
        // Rows 22 down to 18, then 27 down to 23, again two kinds on the same five places.
        for (size_t k = 0; k < 5; ++k) {
            label(22 - k, red ? "dahongbaoopen.an" : "otherqiaokeli.an", ownGift(k));
        }
        for (size_t k = 0; k < 5; ++k) {
            label(27 - k, red ? "xiaohongbaoopen.an" : "otherxianhua.an", ownGift(k));
        }
    }
    // A second pass, so each panel's layout is created after its hand-made controls. Seat 0 loads
    // WinHonbbao0.xml when red and WinLover0.xml otherwise; the spelling has to match the files.
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        if (m_seatOverlay[0][i] == nullptr) {
            continue;
        }
        const std::string n = std::to_string(i);
        const std::string layout =
            std::string("GamePlay\\HongBao\\") + (red ? "WinHonbbao" : "WinLover") + n + ".xml";
        CDialogBase::UI()->CreateWindowFromXml(m_seatOverlay[0][i], layout.c_str());
    }
    // Has to follow the layouts, whose controls it looks up by name. It does not skip seats
    // without a panel and leans on Show being null-safe.
    for (size_t i = 0; i < PLAY_SEATS; ++i) {
        const std::string n = std::to_string(i);
        FindFx("XiaohongbaoStart" + n + "1", true);
        FindFx("DahongbaoStart" + n + "1", true);
        for (const std::string& name : {"WinDaHongbaoup" + n, "WinXiaoHongbaoup" + n,
                                        "dahongbaonum" + n, "xiaohongbaonum" + n, "WinWuya" + n}) {
            Show(Find(name), false);
        }
        FindFx("WuyaStart" + n, true);
    }
}
