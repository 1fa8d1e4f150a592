// The own figure and the panel over its head: built once from the local record, dressed again
// after each item list, walked with the arrow keys; the panel shows the name, level, title or
// badges, family, status icons and the head items, and cycles an item pack with the labels.
//
// The one rule: values from the server only ever select inside their tables; a title, a level,
// a pack row or a pet id outside them changes nothing but what the tables say.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemUseAnim.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/HeadEffort.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/MrvException.h"
#include "state/HeadOverlays.h"
#include "state/RoomWalk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/myhouse/StateMyHouse_local.h"
#include "state/room/StateRoom.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// BuildAvatar hands this to SetPosition after the figure is linked to the scene, so a rebuilt
// figure starts here again and does not keep its old place.
constexpr Vec3     MY_HOUSE_START{125.0f, 1.0f, -168.0f};
constexpr uint16_t MY_HOUSE_WORN_PLACE = 0xFFFF;  // an item record's slot field for a worn item
// StepItemPack compares the elapsed time with a strict "greater than", so a phase ends on the
// first step after the full ten or forty seconds have passed.
constexpr uint32_t PACK_SHOWN_MS       = 10000;
constexpr uint32_t HEAD_SHOWN_MS       = 40000;
constexpr size_t   PACK_ROWS           = 16;
constexpr size_t   HEAD_ITEMS          = 7;

// The record index of the special-item flags numbered 1..29: index 6 is no worn item's.
size_t FlagIndex(int32_t flag) {
    // Flags 1 to 6 move down by one and flags from 7 up keep their number: flag 4 reads index 3,
    // flag 8 reads index 8. The flag must be at least 1, since 0 would turn into a huge index in
    // the cast.
    return static_cast<size_t>(flag <= 6 ? flag - 1 : flag);
}

struct IdleRow {
    int8_t  flag;
    int16_t category;
};
// The order of the rows is the priority: MyHouseIdleCategory stops at the first flag that is set.
// With flags 9 and 3 both set the result is 46, not 107, because flag 3 stands last.
constexpr IdleRow IDLE_ORDER[] = {{1, 45},   {9, 46},   {10, 102}, {8, 48},   {11, 50},
                                  {12, 108}, {13, 127}, {14, 130}, {15, 144}, {16, 146},
                                  {17, 134}, {18, 132}, {19, 138}, {20, 140}, {21, 110},
                                  {22, 125}, {23, 114}, {24, 116}, {25, 118}, {26, 120},
                                  {27, 123}, {28, 52},  {29, 54},  {4, 105},  {3, 107}};

// The two codes are alternatives, not the ends of a range: the row {16419, 16422, 6} matches 16419
// and 16422 but not 16420. A row for a single item repeats its code.
struct PoseRow {
    int32_t a, b, effect;
};
constexpr PoseRow SLOT16_FIRST[]   = {{12848, 12848, 4},  {12849, 12849, 5},  {16419, 16422, 6},
                                      {17279, 17282, 7},  {17280, 17283, 8},  {17281, 17284, 9},
                                      {21539, 21539, 15}, {21540, 21540, 14}, {23085, 23086, 17},
                                      {24742, 24743, 19}, {24744, 24895, 20}, {24745, 24746, 21},
                                      {25083, 25084, 23}, {25085, 25086, 22}};
// Kept apart from the first table because the kind 72 item is tested between the two. Merging them
// would let these rows win over that item.
constexpr PoseRow SLOT16_LATER[]   = {{26179, 26180, 26}, {26197, 26198, 27}, {26203, 26204, 28},
                                      {26205, 26206, 29}, {26395, 26396, 30}, {26397, 26398, 31},
                                      {26399, 26401, 32}};
constexpr size_t  KIND_FUNCTION_72 = 72;

bool HighLevel(int16_t level) {
    // The unsigned reading turns -1 into 0xFFFF, the mark of an unknown level, which must not
    // count as high. Level 195 is not high, 196 is.
    const uint16_t raw = static_cast<uint16_t>(level);
    return raw > 195 && raw != 0xFFFF;
}

void Place(Ctl2D::CCtlWindow* control, float x, float y) {
    if (control != nullptr) {
        control->m_x = x;
        control->m_y = y;
    }
}

// The children of the panel may be null when they could not be made, so the null test here saves
// one at every call. Without `bold` the weight stays as the label was created.
void HeadLabelLook(Ctl2D::CCtlLabel* label, bool bold) {
    if (label == nullptr) {
        return;
    }
    label->SetFontHeight(14);
    if (bold) {
        label->SetFontWeight(700);
    }
    label->SetTextColour(0xFFFFFFFF);
    label->SetOutlineColour(0xFF2B2B2B);
}

}  // namespace

// --- the tables ----------------------------------------------------------------------------------

MyHouseTitle MyHouseTitleOf(const CPlayerInfo& player) {
    MyHouseTitle  title;
    const uint8_t t = player.titleByte;
    // Bytes 180 to 254 stand for an honour title, whose text comes from the player's worn row;
    // with no worn row the default, untitled result goes back. 255 is left out here and goes on to
    // the built-in lookup below.
    if (t >= 180 && t != 255) {
        const CHonourTitle honour(&player, 0x7FFFFFFF);
        if (const HonourTitleRow* const worn = honour.GetWornTitle()) {
            title.text    = worn->title;
            title.colour  = 0xFFFF7487;
            title.outline = 0xFF6D001A;
        }
        return title;
    }
    // The bands of the built-in titles end at 80 and start again at 100.
    if (t == 0 || (t > 80 && t < 100)) {
        return title;
    }
    const RoomTitleView row = RoomBuiltInTitle(t);
    // A table's first row stands for "not shown".
    if (row.text != nullptr && std::strcmp(row.text, "不显示") != 0) {
        // The comparison above works on the table's text as stored, so the conversion has to come
        // after it.
        title.text = Gbk(row.text);
    }
    // The colours are taken even when the row's text is withheld; the caller then sets an empty
    // label with them.
    title.colour  = row.colour;
    title.outline = row.outline;
    return title;
}

MyHouseLevel MyHouseLevelOf(int32_t level) {
    MyHouseLevel view;
    // Must stand before the test for levels above 195, or an unknown level of 65535 would read
    // "LV: S65340". Both forms are accepted, since a caller may pass the level signed or widened
    // from 16 bits.
    if (level == 0xFFFF || level == -1) {
        view.text = "LV: ???";
    } else if (level >= 191 && level <= 195) {
        // The text stays empty here: FillLevel takes a picture other than 0 as the sign to show
        // the icon and no text.
        view.picture = level;
    } else if (level > 195) {
        // The count starts again after 195, so 196 reads "LV: S1" and 200 reads "LV: S5".
        view.text = "LV: S" + std::to_string(level - 195);
    } else {
        view.text = "LV: " + std::to_string(level);
    }
    return view;
}

float MyHouseBadgeX(int32_t k, int32_t n) {
    if (n <= 0 || k < 1 || k > n) {
        return 0.0f;
    }
    // Centres a row of badges 25 pixels wide around x 0. Three badges start at -25 - 12 = -37 and
    // stand at -37, -12 and 13; two stand at -25 and 0. The halving is an integer division, which
    // is why odd counts need the extra 12.
    const float start = n % 2 != 0 ? -25.0f * static_cast<float>(n / 2) - 12.0f
                                   : -25.0f * static_cast<float>(n / 2);
    return start + 25.0f * static_cast<float>(k - 1);
}

int32_t MyHouseStatusEffect(const CPlayerInfo& player) {
    // The tests run from the strongest claim to the weakest and the first match wins: the item in
    // slot 4, the first slot 16 table, the kind 72 item, the later slot 16 table, then the level.
    // So 26180 in slot 16 gives 27 or 26 by its row, but 18 when item 101245 is worn as well.
    const int32_t hand = player.worn[4];
    if (hand == 21044 || hand == 21042) {
        return 13;
    }
    const int32_t slot16 = player.worn[16];
    for (const PoseRow& row : SLOT16_FIRST) {
        if (slot16 == row.a || slot16 == row.b) {
            return row.effect;
        }
    }
    const int32_t function = player.equippedByKind[KIND_FUNCTION_72];
    if (function == 101245 || function == 101249) {
        return 18;
    }
    if (function == 101258) {
        return 25;
    }
    for (const PoseRow& row : SLOT16_LATER) {
        if (slot16 == row.a || slot16 == row.b) {
            return row.effect;
        }
    }
    // Reached when no worn item matched. 0 means no effect, and both callers test for it before
    // they call ShowStatusEffect.
    return HighLevel(player.level) ? 16 : 0;
}

int32_t MyHouseIdleCategory(const CPlayerInfo& player, int32_t otherwise) {
    for (const IdleRow& row : IDLE_ORDER) {
        if (player.specialFlags[FlagIndex(row.flag)] != 0) {
            return row.category;
        }
    }
    // The fallback is the caller's: BuildAvatar passes 0 and RedressAvatar passes 21.
    return otherwise;
}

// --- access --------------------------------------------------------------------------------------

Ctl2D::CCtlLabel* CStateMyHouse::GetHeadLabel(Head which) const {
    switch (which) {
        case Head::Name:
            return m_nameLabel;
        case Head::Level:
            return m_levelLabel;
        case Head::Title:
            return m_titleLabel;
        default:
            return m_familyLabel;
    }
}

Ctl2D::CCtlStatic* CStateMyHouse::GetBadgeIcon(int32_t k) const {
    // Badges are numbered from 1 here, as in MyHouseBadgeX and FillBadges, while the array starts
    // at 0.
    return k >= 1 && k <= 6 ? m_badges[static_cast<size_t>(k - 1)] : nullptr;
}

// --- the head panel ------------------------------------------------------------------------------

// The panel lives in the screen's layer: the background layer is drawn before the scene, whose
// walls and furniture would cover it.
void CStateMyHouse::CreateHeadPanel() {
    Ctl2D::CCtlStatic* const layer =
        UI() != nullptr ? UI()->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    // Without a layer m_headPanel stays null, and FillHeadPanel then does nothing.
    if (layer == nullptr) {
        return;
    }
    constexpr DevRect PANEL{-70, -35, 30, 15};
    auto              root = std::make_unique<Ctl2D::CCtlStatic>();
    // The panel belongs to m_headPanel through the unique_ptr, not to the layer it is created
    // under, so the mark is set before Create joins the two.
    root->SetOwnedElsewhere(true);
    if (!root->Create("empty.an", &PANEL, layer)) {
        return;
    }
    // Stays hidden until FillHeadPanel has a record to show.
    root->Show(false);
    // Moving the unique_ptr at the end does not move the control itself, so the children's parent
    // pointer stays good.
    Ctl2D::CCtlStatic* const r = root.get();
    m_nameLabel                = MakeHeadChild<Ctl2D::CCtlLabel>(r, DevRect{-60, -35, 40, 15});
    HeadLabelLook(m_nameLabel, true);
    for (size_t k = 0; k < m_badges.size(); ++k) {
        // The badges are laid out left to right from -35 in steps of 25; FillBadges later centres
        // those in use by x and keeps this y.
        const int32_t left = -35 + 25 * static_cast<int32_t>(k);
        m_badges[k] = MakeHeadChild<Ctl2D::CCtlStatic>(r, DevRect{left, -70, left + 25, -45});
    }
    m_titleLabel = MakeHeadChild<Ctl2D::CCtlLabel>(r, DevRect{-40, -70, 80, -45});
    HeadLabelLook(m_titleLabel, false);
    m_levelLabel = MakeHeadChild<Ctl2D::CCtlLabel>(r, DevRect{-70, -35, 100, 15});
    HeadLabelLook(m_levelLabel, true);
    m_levelIcon   = MakeHeadChild<Ctl2D::CCtlStatic>(r, DevRect{-70, -35, -45, -10});
    m_emblemIcon  = MakeHeadChild<Ctl2D::CCtlStatic>(r, DevRect{-20, -42, 0, -22});
    m_familyLabel = MakeHeadChild<Ctl2D::CCtlLabel>(r, DevRect{8, -37, 28, -17});
    HeadLabelLook(m_familyLabel, true);
    if (m_familyLabel != nullptr) {
        m_familyLabel->Show(false);  // shown with a family
    }
    constexpr int32_t STATUS_LEFT[4] = {-50, -24, 2, 28};
    for (size_t k = 0; k < m_statusIcons.size(); ++k) {
        m_statusIcons[k] = MakeHeadChild<Ctl2D::CCtlStatic>(
            r, DevRect{STATUS_LEFT[k], -57, STATUS_LEFT[k] + 26, -31});
    }
    m_packPicture = MakeHeadChild<Ctl2D::CCtlStatic>(r, DevRect{-107, -101, 107, 10});
    if (m_packPicture != nullptr) {
        m_packPicture->Show(false);
    }
    m_specialShow = MakeHeadChild<Ctl2D::CCtlAvtShow>(r, DevRect{-76, -47, -20, -17});
    if (m_specialShow != nullptr) {
        m_specialShow->Show(false);
    }
    // The first show stands in the middle and the next ones alternate left and right in steps of
    // 36, so a short list stays near the centre: three items stand at -16, -52 and 20. The table
    // must have a place for each of m_itemShows.
    constexpr float SHOW_X[HEAD_ITEMS] = {-16, -52, 20, -88, 56, -124, 92};
    for (size_t k = 0; k < m_itemShows.size(); ++k) {
        m_itemShows[k] = MakeHeadChild<Ctl2D::CCtlAvtShow>(r, DevRect{-100, -82, -68, -48});
        Place(m_itemShows[k], SHOW_X[k], -95.0f);
        if (m_itemShows[k] != nullptr) {
            m_itemShows[k]->Show(false);
        }
    }
    m_arrow = MakeHeadChild<Ctl2D::CCtlStatic>(r, DevRect{-10, -65, 10, -45});
    ShowHeadPicture(m_arrow, "arrow.an", "Arrow\\");
    if (m_arrow != nullptr) {
        m_arrow->Show(false);
    }
    // Set last, so a panel that FillHeadPanel finds here has been through the creation of its
    // children; single children may still be null.
    m_headPanel = std::move(root);
}

void CStateMyHouse::BuildAvatar() {
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack pack("Datas\\Avatar.bin");
        // The frame lists are emptied before they are loaded, so building the figure a second time
        // starts from nothing.
        m_emblemFrames.clear();
        g_pUIPicMgr->GetAnim("Emblem\\Emblem_Small.an", &m_emblemFrames);
        for (size_t k = 0; k < m_levelFrames.size(); ++k) {
            m_levelFrames[k].clear();
            // Index 0 holds the picture of level 191, matching the band that MyHouseLevelOf
            // answers with a picture.
            g_pUIPicMgr->GetAnim("Room\\level_pic" + std::to_string(191 + k) + ".an",
                                 &m_levelFrames[k]);
        }
        m_statusFrames.clear();
        g_pUIPicMgr->GetAnim("PlantTip\\planttip.an", &m_statusFrames);
    }
    if (m_avatar != nullptr) {
        // The old figure's models are taken out of the scene before the figure is destroyed, so
        // the scene is not left with links to them.
        m_avatar->LinkModels(nullptr);
        m_avatar.reset();
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;  // no record, no figure: the panel stays hidden
    }
    CAvatarModel* model = nullptr;
    // A maker that has been set replaces the normal construction entirely, including the opening
    // of the avatar pack.
    if (m_modelMaker) {
        model = m_modelMaker(*local);
    } else {
        const CScopedPack pack("Datas\\Avatar.bin");
        model = CreatePlayerAvatar(*local, true, true, false);
    }
    if (model == nullptr) {
        return;
    }
    // Without a scene the figure gets no walk mask and is not linked to the scene root below.
    const CWalkMask* const mask = m_scene != nullptr ? &m_scene->GetWalkMask() : nullptr;
    m_avatar                    = std::make_unique<CRoomAvatar>(local, model, mask, uint8_t{50});
    m_avatar->SetModelScale(1.1f, 1.1f, 1.1f);
    if (g_pSceneMgr != nullptr && m_scene != nullptr) {
        m_avatar->LinkModels(g_pSceneMgr->GetRoot());
    }
    m_avatar->SetPosition(MY_HOUSE_START.x, MY_HOUSE_START.y, MY_HOUSE_START.z);
    m_avatar->isLocal = 1;
    // Has to follow the creation of m_avatar, because PlayIdle fetches the model through it.
    PlayIdle(0, true, 1, 0);
    if (const int32_t effect = MyHouseStatusEffect(*local)) {
        m_avatar->ShowStatusEffect(effect, 1);
    }
    // Reached only with a record and a model; on the earlier returns the panel is not filled.
    FillHeadPanel();
}

// `test`: a motion flagged as not to be cut keeps playing.
void CStateMyHouse::PlayIdle(int32_t otherwise, bool test, int32_t player, int32_t restart) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    CAvatarModel* const      model = m_avatar != nullptr ? m_avatar->GetModel() : nullptr;
    if (local == nullptr || model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    if (test && (model->GetMotionFlags() & 1u) != 0) {
        return;
    }
    // The flags on the record choose the category; the motion is then a random one of that
    // category for the player's gender, so repeated calls may play different motions.
    const int32_t category = MyHouseIdleCategory(*local, otherwise);
    model->PlayMotion(g_pMotionLib->GetRandomMotion(category, local->gender != 0), player, restart,
                      0, 0, -1, -1);
}

void CStateMyHouse::FillHeadPanel() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (m_headPanel == nullptr || local == nullptr || m_nameLabel == nullptr) {
        return;
    }
    // The name goes first because the level label and the level icon take their places from it.
    // FillHeadItems runs after ShowTitle so that it can hide the title again, and the family part
    // comes last because it shifts what the earlier steps placed.
    m_headPanel->Show(true);
    const std::string nick(TextOf(local->nickname));
    m_nameLabel->SetText(nick);
    // size() counts bytes, not characters. A name of 8 bytes gets x -16, and the level label then
    // stands at -16 + 72 + 6 = 62.
    m_nameLabel->m_x = -2.0f * static_cast<float>(nick.size());
    m_nameLabel->m_y = -20.0f;
    // A byte of the bold name takes about nine pixels at this height: the level follows it.
    Place(m_levelLabel, m_nameLabel->m_x + 9.0f * static_cast<float>(nick.size()) + 6.0f,
          m_nameLabel->m_y);
    if (local->titleHidden == 0) {
        ShowTitle();
    }
    FillHeadItems();
    // With the title hidden the badges take its place; FillBadges itself falls back to the title
    // when there are none.
    if (local->titleHidden != 0) {
        FillBadges();
    }
    FillLevel();
    m_nameLabel->SetTextColour(HighLevel(local->level) ? 0xFFFF7600 : 0xFFFFFFFF);
    // Both fields must agree: a family whose emblem is -1 is laid out as if there were none.
    const bool family = local->hasFamily != 0 && local->familyEmblem != -1;
    if (family) {
        if (m_arrow != nullptr) {
            // This and the other shifts below count from the places CreateHeadPanel gave, so they
            // belong to one fill of a freshly created panel.
            m_arrow->m_y -= 45.0f;
        }
        ShowHeadFrame(m_emblemIcon, m_emblemFrames, static_cast<size_t>(local->familyEmblem));
        if (m_familyLabel != nullptr) {
            const std::string name(TextOf(local->familyName));
            m_familyLabel->SetText(name);
            m_familyLabel->m_y -= 20.0f;
            m_familyLabel->Show(true);
            // The emblem stands left of the family name, four pixels further for each byte of it.
            // With the label at x 8 and a name of 6 bytes it gets 8 - 24 - 20 = -36, and the
            // special show goes 45 further left, to -81.
            Place(m_emblemIcon, m_familyLabel->m_x - 4.0f * static_cast<float>(name.size()) - 20.0f,
                  m_familyLabel->m_y - 3.0f);
            if (m_specialShow != nullptr && m_emblemIcon != nullptr) {
                m_specialShow->m_x = m_emblemIcon->m_x - 45.0f;
            }
        }
    } else {
        for (Ctl2D::CCtlStatic* const badge : m_badges) {
            if (badge != nullptr) {
                // With no family row to clear, the badges come down from -70 to -45. FillBadges
                // has already set their x, which stays.
                badge->m_y = -45.0f;
            }
        }
        // Without a family the icon takes the last frame of the emblem set. The test keeps size()
        // - 1 from wrapping round when no frames were loaded.
        if (!m_emblemFrames.empty()) {
            ShowHeadFrame(m_emblemIcon, m_emblemFrames, m_emblemFrames.size() - 1);
        }
        if (m_specialShow != nullptr) {
            m_specialShow->m_x = -15.0f;
            m_specialShow->m_y -= 20.0f;
        }
    }
    // The frames lie in another order than the icons: icon 0 shows frame 1, icon 1 frame 0, icon 2
    // frame 3 and icon 3 frame 2. An icon whose tip is 0 gets no frame here.
    constexpr size_t STATUS_FRAME[4] = {1, 0, 3, 2};
    for (size_t k = 0; k < m_statusIcons.size(); ++k) {
        if (local->plantTips[k] != 0) {
            ShowHeadFrame(m_statusIcons[k], m_statusFrames, STATUS_FRAME[k]);
        }
    }
    if (m_arrow != nullptr) {
        m_arrow->Show(true);
    }
}

void CStateMyHouse::ShowTitle() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (m_titleLabel == nullptr || local == nullptr) {
        return;
    }
    const MyHouseTitle title = MyHouseTitleOf(*local);
    // An empty text is set as well, which wipes an earlier title. The visibility is not touched,
    // so a title hidden by FillHeadItems stays hidden.
    m_titleLabel->SetText(title.text);
    m_titleLabel->SetTextColour(title.colour);
    m_titleLabel->SetOutlineColour(title.outline);
    m_titleLabel->SetFontHeight(14);
    // Shifted left by two pixels a byte plus a fixed 40: a title of 10 bytes gets x -60.
    m_titleLabel->m_x = -2.0f * (static_cast<float>(title.text.size()) + 20.0f);
    // Over the family row when there is one (its label stands 20 pixels up), else over the name.
    m_titleLabel->m_y = local->hasFamily != 0 && local->familyEmblem != -1 ? -82.0f : -44.0f;
}

// The badge figures the player manager keeps under the own name: the ordinary ones in row 0, a
// special one in the small show.
void CStateMyHouse::FillHeadItems() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    // The number of shows is passed as the limit, and the plan is found by the nickname, not by an
    // id.
    const CompanionPlan plan = PlanCompanionFigures(
        *g_pPlayerInfoMgr, std::string(TextOf(local->nickname)), m_itemShows.size());
    // Without a plan the shows and the title keep their present state.
    if (!plan.found) {
        return;
    }
    for (size_t k = 0; k < m_itemShows.size(); ++k) {
        Ctl2D::CCtlAvtShow* const show = m_itemShows[k];
        if (show == nullptr) {
            continue;
        }
        show->Clear();
        // Shows past the end of the list are cleared and hidden, so a shorter list leaves no old
        // items behind.
        show->Show(k < plan.shown.size());
        if (k < plan.shown.size()) {
            show->ShowItem(plan.shown[k], 1);
        }
    }
    // Any item, ordinary or special, takes the title's place. A negative `special` means there is
    // none.
    if (m_titleLabel != nullptr && (!plan.shown.empty() || plan.special >= 0)) {
        m_titleLabel->Show(false);
    }
    if (plan.special >= 0 && m_specialShow != nullptr) {
        m_specialShow->ShowItem(plan.special, 1);
        m_specialShow->Show(true);
    }
}

void CStateMyHouse::FillBadges() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    if (g_pPlayerInfoMgr != nullptr) {
        // The same badge entry feeds the head items, so a player with progress in it gets those
        // and no badges, and the title is left alone too.
        if (const BadgeEntry* const entry =
                g_pPlayerInfoMgr->FindBadgeEntry(std::string(TextOf(local->nickname)));
            entry != nullptr && !entry->progress.empty()) {
            return;  // the head items stand there
        }
    }
    for (Ctl2D::CCtlStatic* const badge : m_badges) {
        // All icons are blanked first, so an id that is gone, unknown or without a picture leaves
        // an empty place and not the old badge.
        ShowHeadPicture(badge, "empty.an", "PlayerInformationDlg\\");
    }
    const HeadEffortTable& effects = LoadHeadEffortTable();
    int32_t                places  = 0;
    for (int32_t k = 1; k <= 6; ++k) {
        const int32_t id = local->badgeIds[k - 1];
        if (id == -1) {
            continue;
        }
        // This is the last place in use, not the number of badges. With ids in places 1 and 3
        // only, it ends at 3, the row is centred for three, and place 2 stays empty. An id missing
        // from the table still holds its place.
        places         = k;
        const auto row = effects.find(id);
        if (row == effects.end()) {
            continue;
        }
        const std::string& picture = FindDressInfo(row->second.ItemCode()).pictureName;
        if (!picture.empty()) {
            ShowHeadPicture(m_badges[static_cast<size_t>(k - 1)], picture.c_str(),
                            "PlayerInformationDlg\\");
        }
    }
    // Only x is to change, so the present y is read back and passed through.
    const float y = m_badges[0] != nullptr ? m_badges[0]->m_y : 0.0f;
    for (int32_t k = 1; k <= places; ++k) {
        Place(m_badges[static_cast<size_t>(k - 1)], MyHouseBadgeX(k, places), y);
    }
    if (places > 0) {
        if (m_titleLabel != nullptr) {
            // The text is emptied instead of the label being hidden; ShowTitle can fill it again
            // without a call to Show.
            m_titleLabel->SetText("");
        }
    } else {
        ShowTitle();
    }
}

void CStateMyHouse::FillLevel() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || m_levelLabel == nullptr || m_levelIcon == nullptr ||
        m_nameLabel == nullptr) {
        return;
    }
    // Picture and text are both reset first, since one of them is filled below and the other must
    // not keep an earlier level.
    ShowHeadPicture(m_levelIcon, "empty.an", "Room\\");
    m_levelLabel->SetText("");
    const MyHouseLevel view = MyHouseLevelOf(static_cast<uint16_t>(local->level));
    if (view.picture != 0) {
        // Placed from the name: with 8 bytes at x -16 the icon gets -16 + 32 + 50 = 66, one line
        // of 20 pixels below the name.
        Place(m_levelIcon,
              m_nameLabel->m_x + 4.0f * static_cast<float>(TextOf(local->nickname).size()) + 50.0f,
              m_nameLabel->m_y + 20.0f);
        const std::string picture = "level_pic" + std::to_string(view.picture) + ".an";
        ShowHeadPicture(m_levelIcon, picture.c_str(), "Room\\");
        return;
    }
    m_levelLabel->SetText(view.text);
}

// --- dressing again ------------------------------------------------------------------------------

void CStateMyHouse::RedressAvatar() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    CAvatarModel* const      model = m_avatar != nullptr ? m_avatar->GetModel() : nullptr;
    if (local == nullptr || model == nullptr) {
        return;
    }
    // The model is kept and only its parts are replaced, so the figure stays where it stands.
    // Without this clearing, the new parts would be added to the old ones.
    model->RemoveAttachedModels();
    model->RemoveAllParts();
    {
        const CScopedPack pack("Datas\\Avatar.bin");
        DressAvatarModel(*local, model, true, true, false);
    }
    // The old effect goes first, because the new clothes may call for another one or for none.
    m_avatar->HideStatusEffects();
    if (const int32_t effect = MyHouseStatusEffect(*local)) {
        m_avatar->ShowStatusEffect(effect, 1);
    }
    // Unlike the first build, this does not spare a motion flagged as not to be cut: the idle
    // motion has to fit the items now worn, so it is restarted.
    PlayIdle(21, false, 0, 1);
}

// 7001: the worn items of each page go on the record; the owned-item list asks for the next
// page itself, so the house sends none.
void CStateMyHouse::OnItemList(CMsg& msg) {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // The fields are read in the order count, reset, items, more. The whole page is read before
    // the record is touched, so a page that fails a check changes nothing.
    const int32_t        count = MyHouseRead<int32_t>(msg);
    const uint8_t        reset = MyHouseRead<uint8_t>(msg);
    std::vector<CMyItem> page;
    if (msg.IsBad() || count < 0 || !ReadOwnedItems(msg, count, page)) {
        MRV_LOG_WARNING("the house's item page (7001) does not hold its %d items; ignored", count);
        return;
    }
    // The value is dropped, but the byte must still be taken off the message before MyHouseWhole
    // judges it.
    MyHouseRead<uint8_t>(msg);  // more: the owned-item list's
    if (!MyHouseWhole(msg, "item page")) {
        return;
    }
    // A page with reset 1 starts the outfit over; other pages add to what is already worn, so a
    // list spread over several pages builds up.
    if (reset == 1) {
        local->ClearWorn();
    }
    for (const CMyItem& item : page) {
        // Both marks are needed for a worn item; the rest of the page is merely owned and does not
        // go on the record.
        if (item.slotNo != MY_HOUSE_WORN_PLACE || item.markB != 1) {
            continue;
        }
        const int32_t kind = FindDressInfo(item.code).partKind;
        // A negative kind means the item is no part of the figure.
        if (kind >= 0) {
            local->WearItem(item.code, kind);
        }
    }
    // Runs after the worn items are on, so that the defaults complete the outfit; then the figure
    // is dressed, once for every accepted page.
    local->FillDefaultParts();
    RedressAvatar();
}

void CStateMyHouse::OnTitleChange(CMsg& msg) {
    const uint8_t      result = MyHouseRead<uint8_t>(msg);
    // The title byte is read only after a result of 0, so a refused change is expected to be one
    // byte long and an accepted one two.
    const uint8_t      title  = result == 0 ? MyHouseRead<uint8_t>(msg) : 0;
    CPlayerInfo* const local  = LocalPlayerRecord();
    if (!MyHouseWhole(msg, "title change") || result != 0 || local == nullptr) {
        return;
    }
    // The record takes the new title even when titles are hidden, ready for the next time one is
    // shown.
    local->titleByte = title;
    if (local->titleHidden == 0) {
        ShowTitle();
        // Called after ShowTitle, so the title gives way again if there are head items.
        FillHeadItems();
    }
}

// 2001 and 11015: the pet and the baby follow the record.
void CStateMyHouse::RefreshCompanions() {
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // Done before the test for a figure, so the record is brought up to date even when there is
    // nothing to draw.
    local->UpdateLevel80();
    if (m_avatar == nullptr) {
        return;
    }
    // The old pet is removed first; when none is carried any more, nothing takes its place.
    m_avatar->DestroyPet();
    m_avatar->ResetPetExpression();
    if (local->GetCarriedPet() != nullptr) {
        m_avatar->SetPet(local->GetCarriedPet());
        m_avatar->CreatePet();
    }
}

// 11025: every one of the record's sixteen pets is searched, not the first eight.
void CStateMyHouse::OnPetState(CMsg& msg) {
    const std::optional<PetLevel> state = ReadPetLevel(msg);
    CPlayerInfo* const            local = LocalPlayerRecord();
    if (!state || state->result != 0 || local == nullptr) {
        return;
    }
    for (size_t i = 0; i < PLAYER_MAX_PETS; ++i) {
        CAvatarInfo* const pet = local->GetPet(i);
        // The sixteen places may have gaps, so an empty one is passed over and does not end the
        // search.
        if (pet == nullptr || pet->petId != state->petId) {
            continue;
        }
        pet->level = state->level;
        // The level is stored for any pet that matches, but the figure is rebuilt only for the
        // carried one. The pet pack is held open while RefreshCompanions creates it.
        if (pet == local->GetCarriedPet()) {
            const CScopedPack pack("Datas\\PetAvatar.bin");
            RefreshCompanions();
        }
        return;
    }
}

// --- the item pack over the head -----------------------------------------------------------------

void CStateMyHouse::ShowHeadParts(bool shown) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (m_familyLabel != nullptr) {
        // The family label needs a family as well as `shown`; otherwise turning the labels back on
        // would bring up an empty family row.
        m_familyLabel->Show(shown && local != nullptr && local->hasFamily != 0 &&
                            local->familyEmblem != -1);
    }
    // The list's type is written out because labels, statics and shows have different classes, and
    // they are converted to their common base here.
    for (Ctl2D::CCtlWindow* const control : std::initializer_list<Ctl2D::CCtlWindow*>{
             m_levelIcon, m_titleLabel, m_specialShow, m_emblemIcon, m_arrow, m_nameLabel,
             m_levelLabel}) {
        if (control != nullptr) {
            control->Show(shown);
        }
    }
    for (Ctl2D::CCtlStatic* const icon : m_statusIcons) {
        if (icon != nullptr) {
            icon->Show(shown);
        }
    }
}

// 14006: row, on, pack id. Rows past the sixteen the panel has are ignored.
void CStateMyHouse::OnItemPack(CMsg& msg) {
    const uint8_t row  = MyHouseRead<uint8_t>(msg);
    const uint8_t on   = MyHouseRead<uint8_t>(msg);
    const int32_t pack = MyHouseRead<int32_t>(msg);
    if (!MyHouseWhole(msg, "item pack")) {
        return;
    }
    if (row >= PACK_ROWS) {
        MRV_LOG_WARNING("the item pack names row %u of %zu; ignored", row, PACK_ROWS);
        return;
    }
    // Dropped for on and off alike, so the frames of an earlier pack never mix with new ones.
    m_packFrames.clear();
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        local->itemShowFlag = on;
    }
    if (on == 0) {
        // Clearing the active mark stops StepItemPack from changing the visibility, so what is
        // shown below stays.
        m_packActive = 0;
        m_packPhase  = 0;
        if (m_packPicture != nullptr) {
            m_packPicture->Show(false);
        }
        ShowHeadParts(true);
        if (row == 0) {
            FillHeadItems();  // row 0's shows are the head items
        }
        return;
    }
    if (local != nullptr) {
        // The code is stored only when the pack goes on; switching it off leaves the last one on
        // the record.
        local->itemShowCode = pack;
    }
    m_packActive          = 1;
    int32_t       frameMs = 0;
    // Returns the number of frames and fills in the time per frame. With 2 frames, pack 123 loads
    // "123_0.an" and "123_1.an" from the folder below.
    const int32_t frames  = SetItemUseAnim(pack, frameMs);
    // Item codes only name pictures of the item-show folder, in decimal.
    const std::string stem = "Item2D_Pack\\" + std::to_string(pack) + "_";
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack ui("Datas\\UI.bin");
        for (int32_t i = 0; i < frames; ++i) {
            m_packFrames.push_back(g_pUIPicMgr->GetAnim(stem + std::to_string(i) + ".an"));
        }
    }
    if (m_packPicture != nullptr && frames > 0) {
        // SetBackground is given a bare file name, so the folder has to be in force during the
        // call.
        const CPicFolderScope folder("Item2D_Pack\\");
        if (!m_packPicture->SetBackground((std::to_string(pack) + "_0.an").c_str(), nullptr)) {
            MRV_LOG_WARNING("item %d's pack has no picture", pack);
        }
        m_packPicture->SetAnimFrameTime(static_cast<uint32_t>(frameMs));
    }
    // Begins with the pack, and a new message during a running cycle starts the ten seconds
    // afresh.
    m_packPhase = 1;
    m_packStart = Now();
}

// Ten seconds of the pack, forty of the head labels, for as long as the pack is on.
void CStateMyHouse::StepItemPack() {
    const uint32_t now = Now();
    if (m_packActive != 0) {
        // Phase 1 shows the pack and phase 2 the labels. The visibility is set again on each step
        // while the pack is active, so a change made elsewhere lasts until the next step at most.
        const bool packShown = m_packPhase == 1;
        if (m_packPicture != nullptr) {
            m_packPicture->Show(packShown);
        }
        ShowHeadParts(!packShown);
        for (Ctl2D::CCtlAvtShow* const show : m_itemShows) {
            if (show != nullptr && packShown) {
                show->Show(false);
            }
        }
        // The unsigned difference stays right when the millisecond counter wraps round to 0.
        const uint32_t elapsed = now - m_packStart;
        if (m_packPhase == 1 && elapsed > PACK_SHOWN_MS) {
            // The new phase becomes visible on the next step, since packShown was worked out
            // before the change.
            m_packPhase = 2;
            m_packStart = now;
        } else if (m_packPhase == 2 && elapsed > HEAD_SHOWN_MS) {
            m_packPhase = 1;
            m_packStart = now;
        }
    }
    m_packLastTick = now;
}

// --- walking -------------------------------------------------------------------------------------

namespace {

bool PopMenuOpen() {
    const Ctl2D::CCtlStatic* const layer =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetLayerRoot(UI_LAYER_POPMENU) : nullptr;
    // The layer may be shown while empty, so a menu counts as open only when the layer also has a
    // child.
    return layer != nullptr && layer->IsShownFlag() && layer->HasChildren();
}

}  // namespace

void CStateMyHouse::OnKeyDown(int32_t key) {
    if (PopMenuOpen()) {
        return;
    }
    const int32_t direction = RoomArrowDirection(key);
    if (direction < 0) {
        return;
    }
    // Holds a direction, not a key code, and is set even without a figure, so that OnKeyUp can
    // match the release.
    m_heldKey = direction;
    if (m_avatar == nullptr || m_avatar->GetModel() == nullptr) {
        return;
    }
    // A copy, so that StopWalkAt does not read its target from the position it may be changing.
    // The running walk is stopped where the figure stands before the new one starts from there.
    const Vec3 here = m_avatar->position;
    m_avatar->StopWalkAt(&here);
    m_avatar->SetFacing(direction);
    m_avatar->StartWalk(static_cast<uint32_t>(direction));
}

void CStateMyHouse::OnKeyUp(int32_t key) {
    if (PopMenuOpen()) {
        return;
    }
    const int32_t direction = RoomArrowDirection(key);
    // Only the latest arrow ends the walk: after pressing left, then right, letting go of left
    // changes nothing, and the figure walks on until right is released.
    if (direction < 0 || direction != m_heldKey) {
        return;
    }
    m_heldKey = -1;
    if (m_avatar != nullptr) {
        const Vec3 here = m_avatar->position;
        m_avatar->StopWalkAt(&here);
    }
}
