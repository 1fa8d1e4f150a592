// The shared house's residents: each figure with the labels over its head (name, level, title,
// family, badges, the own arrow), the replies that change them, the own figure's walk by the
// arrow keys and the other's by its moves, the sofa and the bed, what a click on a house object
// does, the leave and the stage entry from the house.
//
// The one rule: values from the server only ever select inside their tables; a seat above 1, a
// spot above 7, a name of neither figure or a point that is not finite changes nothing.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/HeadEffort.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/HeadOverlays.h"
#include "state/IState.h"
#include "state/RoomWalk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/FontMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// Values for m_nextState: OnLeaveHouseReply picks one of the first three by the leave code, and
// OnEnterRoomAck uses the fourth once the server has accepted the join.
constexpr int32_t HOUSE_TO_HALL     = 16;
constexpr int32_t HOUSE_TO_WEB      = 17;
constexpr int32_t HOUSE_TO_FAMILY   = 23;
constexpr int32_t HOUSE_TO_ROOM     = 6;
// Lies above SPOTS on purpose of the range tests: a record or m_ownSitSpot holding 255 fails each
// "spot < SPOTS" check and so counts as standing.
constexpr uint8_t NOT_SEATED        = 255;
// Both the width of the two point tables and the bound for spots sent by the server, so the tables
// and the checks must change together.
constexpr int32_t SPOTS             = 8;
constexpr int32_t CATEGORY_STAND_UP = 82;
// Spots 0 to 7 give categories 66 to 73; spot 3, for example, plays a motion of category 69.
constexpr int32_t CATEGORY_SEATED   = 66;  // + the spot

// The order matters: entry k here belongs to entry k of m_savedHeldFlags, for SaveHeldFlags and
// RestoreHeldFlags alike. The numbers are flag numbers, not indices, and go through HeldFlagIndex
// first.
constexpr std::array<int32_t, 10> SAVED_FLAGS = {1, 2, 24, 25, 22, 17, 18, 19, 20, 23};
// The idle category of flags 1..25, in this order of priority.
constexpr int16_t IDLE_OF_FLAG[26] = {0,   45,  46,  102, 48,  50,  108, 127, 130,
                                      144, 146, 132, 138, 140, 134, 110, 125, 114,
                                      116, 118, 120, 123, 52,  54,  105, 107};

// Indexed by scene minus 39, then by spot. The three scenes differ at spots 1 and 2; the other
// spots share the same points.
constexpr Vec3 SIT_POINTS[3][SPOTS] = {
    {{-268, 0, 59},
     {-273, 0, 30},
     {-241, 0, 61},
     {-35, 0, 97},
     {-10, 0, 97},
     {24, 0, 97},
     {56, 0, 95},
     {104, 0, 60}},
    {{-268, 0, 59},
     {-281, 0, 30},
     {-239, 0, 67},
     {-35, 0, 97},
     {-10, 0, 97},
     {24, 0, 97},
     {56, 0, 95},
     {104, 0, 60}},
    {{-268, 0, 59},
     {-265, 0, 14},
     {-221, 0, 53},
     {-35, 0, 97},
     {-10, 0, 97},
     {24, 0, 97},
     {56, 0, 95},
     {104, 0, 60}},
};
// Same indexing as SIT_POINTS. Within a scene, spots 0, 1 and 2 share one point, so whoever leaves
// any of those three stands up in the same place.
constexpr Vec3 STAND_POINTS[3][SPOTS] = {
    {{-269, 0, 2},
     {-269, 0, 2},
     {-269, 0, 2},
     {-34, 0, 88},
     {-4, 0, 88},
     {26, 0, 88},
     {35, 0, 88},
     {68, 0, 53}},
    {{-264, 0, 2},
     {-264, 0, 2},
     {-264, 0, 2},
     {-43, 0, 90},
     {-3, 0, 94},
     {29, 0, 94},
     {70, 0, 91},
     {90, 0, 68}},
    {{-255, 0, -13},
     {-255, 0, -13},
     {-255, 0, -13},
     {-34, 0, 90},
     {-4, 0, 90},
     {26, 0, 90},
     {55, 0, 90},
     {95, 0, 59}},
};
// The own start places by resident: host, partner.
constexpr Vec3 START_POINTS[2] = {{-148.0f, 1.0f, -33.0f}, {-30.0f, 1.0f, 1.0f}};

// Both ends belong to the span, so a single code is written with first equal to last, as in
// {27693, 27693}.
struct CodeSpan {
    int32_t first, last;
};
// One kind of worn item that keeps a resident off the furniture, with the text shown for each
// piece. A null text means no refusal, so the request goes on to the server.
struct SeatRefusalRow {
    std::vector<CodeSpan> codes;
    const char*           sofa;
    const char*           bed;  // null: the bed is not refused
};
// The table is built on the first call and kept from then on, so the reference returned here stays
// valid between calls.
const std::vector<SeatRefusalRow>& SeatRefusals() {
    static const std::vector<SeatRefusalRow> rows = {
        {{{17379, 17380}, {17537, 17538}, {21743, 21744}},
         "请先卸下筋斗云，再坐沙发吧",
         "请先卸下筋斗云，再躺上床吧"},
        {{{17697, 17698}, {21141, 21142}, {27683, 27684}},
         "请先卸下飞行扫把，再坐沙发吧",
         "请先卸下飞行扫把，再躺上床吧"},
        {{{23268, 23269}}, "请先卸下跷跷板，再坐沙发吧", "请先卸下跷跷板，再躺上床吧"},
        {{{25247, 25250},
          {25347, 25348},
          {26843, 26844},
          {27030, 27031},
          {27693, 27693},
          {27737, 27738},
          {27910, 27911},
          {28196, 28199},
          {28349, 28358},
          {28463, 28466},
          {28473, 28478},
          {28480, 28480},
          {28497, 28497},
          {28932, 28949},
          {29630, 29633}},
         "请先卸下坐骑，再坐沙发吧",
         "请先卸下坐骑，再躺上床吧"},
        {{{29973, 29974}}, "请先卸下坐骑，再坐沙发吧", nullptr},
        // The tail's bed text is the sofa's, as the game has it.
        {{{910100, 910101}}, "请先卸下尾巴，再坐沙发吧", "请先卸下尾巴，再坐沙发吧"},
        {{{23314, 23315}}, "请先卸下气球，再坐沙发吧", "请先卸下气球，再躺上床吧"},
    };
    return rows;
}

// The standing pose by worn items (slot 16 unless said), first match wins; 0 none.
struct StandingPoseRow {
    // An index into the player's worn array, not an item code.
    int32_t slot;
    // Two separate codes, not the ends of a range: the row {4, 21042, 21044} does not match 21043.
    // The rows 17279/17282 and 17280/17283 overlap as ranges and work because the comparison is
    // exact.
    int32_t a, b;
    int32_t pose;
};
// Tried before the special item codes in StandingPose, while POSES_LATER is tried after them.
// Moving a row from one table to the other changes which pose wins when a player has both.
constexpr StandingPoseRow POSES_FIRST[] = {
    {16, 21539, 21539, 15}, {16, 21540, 21540, 14}, {4, 21042, 21044, 13},  {16, 12848, 12848, 4},
    {16, 12849, 12849, 5},  {16, 16419, 16419, 6},  {16, 16422, 16422, 6},  {16, 17279, 17282, 7},
    {16, 17280, 17283, 8},  {16, 17281, 17284, 9},  {16, 23085, 23086, 17}, {16, 24742, 24743, 19},
    {16, 24744, 24895, 20}, {16, 24745, 24746, 21}, {16, 25083, 25084, 23}, {16, 25085, 25086, 22},
};
constexpr StandingPoseRow POSES_LATER[] = {
    {16, 26179, 26180, 26}, {16, 26197, 26198, 27}, {16, 26203, 26204, 28}, {16, 26205, 26206, 29},
    {16, 26395, 26396, 30}, {16, 26397, 26398, 31}, {16, 26399, 26401, 32},
};

// Tries four sources in turn: the first table, the special item code, the later table, then the
// level. A level 200 player with 12849 in slot 16 gets pose 5, since the level's pose 16 comes
// last. The result 0 tells callers to show no pose.
int32_t StandingPose(const CPlayerInfo& player) {
    const auto match = [&player](const StandingPoseRow& row) {
        const int32_t worn = player.worn[row.slot];
        return worn == row.a || worn == row.b;
    };
    for (const StandingPoseRow& row : POSES_FIRST) {
        if (match(row)) {
            return row.pose;
        }
    }
    if (player.specialItemCode == 101245 || player.specialItemCode == 101249) {
        return 18;
    }
    if (player.specialItemCode == 101258) {
        return 25;
    }
    for (const StandingPoseRow& row : POSES_LATER) {
        if (match(row)) {
            return row.pose;
        }
    }
    // The level is compared as 16 bits, so a stored -1 becomes 65535. The test below keeps that
    // value out of the pose for level 196 and above.
    const uint16_t level = static_cast<uint16_t>(player.level);
    return level >= 196 && level != 65535 ? 16 : 0;
}

std::string ResidentNickname(const CPlayerInfo& player) {
    return std::string(TextOf(player.nickname));
}

// Without a scene the answer is 0, which lies outside 39 to 41, so SitPoint and StandPoint refuse
// it and the figure is not moved.
int32_t CurrentScene(const CStageScene* scene) {
    return scene != nullptr ? scene->GetSceneId() : 0;
}

// Plays a random motion of the category, so two calls with the same arguments may look different.
// Category 0 stands for "nothing to play" and leaves the model as it is, which lets callers pass
// on an empty search result.
void PlayCategory(CRoomAvatar& avatar, int32_t category, bool male, int32_t loop) {
    CAvatarModel* const model = avatar.GetModel();
    if (model != nullptr && g_pMotionLib != nullptr && category > 0) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(category, male), loop, 1, 0, 0, -1, -1);
    }
}

bool ResidentMotionPlaying(const CRoomAvatar& avatar) {
    const CAvatarModel* const model = avatar.GetModel();
    return model != nullptr && (model->GetMotionFlags() & 1u) != 0;
}

// A start that is still pending counts as walking. SendFacing sets that mark, so a key released in
// the same frame still finds a walk to stop.
bool Walks(const CRoomAvatar& avatar) {
    return avatar.walkState == 1 || avatar.walkStartPending != 0;
}

// Writes the direction byte, the moving byte and three floats. SendFacing passes moving 0 with the
// point where the turn happens, SendStopWalk passes 1 with the point where the walk ended.
// OnResidentMove reads it the same way: 1 means walk to this point, anything else means stand
// there.
void SendMove(int32_t direction, uint8_t moving, const Vec3& at) {
    CMsg msg(MSG_HOUSE_MOVE);
    MsgWriteByte(msg, static_cast<uint32_t>(direction));
    MsgWriteByte(msg, moving);
    const float xyz[3] = {at.x, at.y, at.z};
    msg.WriteData(xyz, sizeof xyz);
    SendHouse(msg, 0);
}

// The name and level are drawn at 14 points, which take 19 pixels.
constexpr DevRect LABEL_RECT{0, 0, 60, 19};
// Shared by the level picture, the emblem, the arrow and the badge icons. It is 22 wide, so the
// step of 25 in BadgeX leaves a gap of 3 between neighbours.
constexpr DevRect ICON_RECT{0, 0, 22, 22};
constexpr DevRect SMALL_FIGURE_RECT{-76, -47, -20, -17};
constexpr DevRect COMPANION_RECT{-100, -82, -68, -48};
// Places step by 36 to alternating sides of the first: -16, then -52 and 20, then -88 and 56, then
// -124 and 92. A shorter row therefore stays near the middle.
constexpr float   COMPANION_X[] = {-16, -52, 20, -88, 56, -124, 92};
constexpr float   COMPANION_Y   = -90;

// A name wider than the label widens it, so that a long name is never cut; the level beside it
// is placed after the name already.
void WidenToText(Ctl2D::CCtlLabel& label) {
    // The label may still hold the font from before a change of height or weight. While it is
    // marked dirty, the font for its current settings is fetched instead, so the width is measured
    // with the font that will be drawn.
    uint32_t font = label.GetFont();
    if (label.IsFontDirty() && g_pFontMgr != nullptr) {
        font = g_pFontMgr->GetFont(label.GetFontName(), 0, label.GetFontHeight(),
                                   label.GetFontWeight(), label.IsItalic() ? 1 : 0);
    }
    // Four pixels are added to the measured text. A text 100 pixels wide gives a label of 104,
    // while one of 30 gives 34 and falls back to the usual 60 below.
    const int32_t width = Ctl2D::MeasureText(font, label.GetText()) + 4;
    // Only the right edge moves, and it is worked out anew each time, so a shorter text later
    // brings the label back to its usual width.
    label.m_sizeRect.right =
        label.m_sizeRect.left + std::max(width, LABEL_RECT.right - LABEL_RECT.left);
}

}  // namespace

// --- the tables ------------------------------------------------------------------------------

int32_t CStateMyCohabitHouse::HeldFlagIndex(int32_t flag) {
    // Turns a flag number into its index in specialFlags, or -1 outside 1 to 29. The callers here
    // use the result as an index without testing it, so they must pass numbers within that range,
    // as their loops and tables do.
    return flag >= 1 && flag <= 29 ? HELD_FLAG_INDEX[flag] : -1;
}

const std::array<int32_t, 10>& CStateMyCohabitHouse::SavedHeldFlags() {
    return SAVED_FLAGS;
}

// Leaves the output untouched when the scene is not 39 to 41 or the spot is not 0 to 7, so callers
// must test the result. Scene 40 with spot 1 gives (-281, 0, 30).
bool CStateMyCohabitHouse::SitPoint(int32_t scene, int32_t spot, Vec3* out) {
    if (scene < 39 || scene > 41 || spot < 0 || spot >= SPOTS) {
        return false;
    }
    *out = SIT_POINTS[scene - 39][spot];
    return true;
}

// The counterpart of SitPoint for getting up, with the same limits. Scene 41 with spot 7 gives
// (95, 0, 59).
bool CStateMyCohabitHouse::StandPoint(int32_t scene, int32_t spot, Vec3* out) {
    if (scene < 39 || scene > 41 || spot < 0 || spot >= SPOTS) {
        return false;
    }
    *out = STAND_POINTS[scene - 39][spot];
    return true;
}

// Works out text and colours without touching a label, so ShowTitle can apply them. The building
// argument is true when the heads are first filled by ShowHeadLabels and false for later title and
// badge replies: title byte 60 gives an empty view on a build but a looked-up row afterwards.
CStateMyCohabitHouse::TitleView CStateMyCohabitHouse::TitleOf(const CPlayerInfo& player,
                                                              bool               building) {
    TitleView     view;
    // Both 0 and 255 stand for no title and return the default view.
    const uint8_t t = player.titleByte;
    if (t == 0 || t == 255) {
        return view;
    }
    if (building && (t == 20 || t == 40 || t == 60 || t == 100)) {
        return view;  // no row starts there on a first build
    }
    if (building && t == 120) {
        // The 100-120 row: past its table, so no text, in that row's colours.
        view.colour = 0xFF98BAFF;
        view.shadow = 0xFF001E8C;
        return view;
    }
    // The built-in row supplies the colours even when its text is the "not shown" entry. That
    // comparison is made on the text as written here, before Gbk converts it.
    const RoomTitleView row = RoomBuiltInTitle(t);
    // A table's entry 0 stands for "not shown".
    if (row.text != nullptr && std::strcmp(row.text, "不显示") != 0) {
        view.text = Gbk(row.text);
    }
    view.colour = row.colour;
    view.shadow = row.outline;
    // From 180 on a worn honour title replaces the text and both colours. If none is worn, the
    // built-in row's values set above remain.
    if (t >= 180) {
        const CHonourTitle honour(&player, 0x7FFFFFFF);
        if (const HonourTitleRow* const worn = honour.GetWornTitle()) {
            view.text   = worn->title;
            view.colour = 0xFFFF7487;
            view.shadow = 0xFF6D001A;
        }
    }
    return view;
}

// The x of badge k, counted from 1, in a row of count badges, 25 apart. Four badges stand at -50,
// -25, 0 and 25; three stand at -37, -12 and 13. A k outside the row gives 0.
float CStateMyCohabitHouse::BadgeX(int32_t k, int32_t count) {
    if (count <= 0 || k < 1 || k > count) {
        return 0.0f;
    }
    const int32_t half = count / 2;
    if (count % 2 == 0) {
        return 25.0f * static_cast<float>(k - 1 - half);
    }
    return -12.0f + 25.0f * static_cast<float>(k - 1 - half);
}

// The first span holding the item decides, and its text may be null for the bed. Item 29973 is
// refused on the sofa but returns null for the bed, which callers read as permission to ask the
// server.
const char* CStateMyCohabitHouse::SeatRefusal(int32_t item, bool sofa) {
    for (const SeatRefusalRow& row : SeatRefusals()) {
        for (const CodeSpan& span : row.codes) {
            if (item >= span.first && item <= span.last) {
                return sofa ? row.sofa : row.bed;
            }
        }
    }
    return nullptr;
}

// --- access ----------------------------------------------------------------------------------

Ctl2D::CCtlLabel* CStateMyCohabitHouse::GetHeadLabel(int32_t seat, HeadLabel which) const {
    if (seat < 0 || seat >= RESIDENTS) {
        return nullptr;
    }
    const HeadOverlay& o = m_heads[static_cast<size_t>(seat)];
    switch (which) {
        case HeadLabel::Name:
            return m_nameLabels[static_cast<size_t>(seat)];
        case HeadLabel::Level:
            return o.level;
        case HeadLabel::Title:
            return o.title;
        // Any other value ends here, so a new HeadLabel entry needs its own case or it will return
        // the family label.
        default:
            return o.family;
    }
}

Ctl2D::CCtlStatic* CStateMyCohabitHouse::GetLevelPicture(int32_t seat) const {
    return seat >= 0 && seat < RESIDENTS ? m_heads[static_cast<size_t>(seat)].levelPic : nullptr;
}

// Badges count from 1 to 6 here, while the array behind them starts at 0.
Ctl2D::CCtlStatic* CStateMyCohabitHouse::GetBadgeIcon(int32_t seat, int32_t k) const {
    return seat >= 0 && seat < RESIDENTS && k >= 1 && k <= 6
               ? m_heads[static_cast<size_t>(seat)].badges[static_cast<size_t>(k - 1)]
               : nullptr;
}

Ctl2D::CCtlStatic* CStateMyCohabitHouse::GetHeadArrow(int32_t seat) const {
    return seat >= 0 && seat < RESIDENTS ? m_heads[static_cast<size_t>(seat)].arrow : nullptr;
}

// With k as -1 this returns the small figure, with 0 and up the companion figures. Any other k or
// a seat out of range gives null.
Ctl2D::CCtlAvtShow* CStateMyCohabitHouse::GetHeadFigure(int32_t seat, int32_t k) const {
    if (seat < 0 || seat >= RESIDENTS || k < -1 || k >= static_cast<int32_t>(COMPANION_FIGURES)) {
        return nullptr;
    }
    const size_t r = static_cast<size_t>(seat);
    return k == -1 ? m_heads[r].figure : m_companionShows[r][static_cast<size_t>(k)];
}

// This is the highest filled place, not the number of badges: ids in places 1 and 3 alone give 3.
int32_t CStateMyCohabitHouse::GetBadgePlaces(int32_t seat) const {
    return seat >= 0 && seat < RESIDENTS ? m_heads[static_cast<size_t>(seat)].badgePlaces : 0;
}

CRoomAvatar* CStateMyCohabitHouse::OwnAvatar() const {
    return GetResident(OwnSeat());
}

// Searches the figures, not the records, so a resident whose figure was not built is not found.
// The match must be exact. Callers hand the -1 on to GetResident or HouseResidentRecord and test
// for null there.
int32_t CStateMyCohabitHouse::SeatOfName(const std::string& name) const {
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        const CRoomAvatar* const avatar = m_avatars[static_cast<size_t>(i)].get();
        if (avatar != nullptr && name == std::string(TextOf(avatar->name))) {
            return i;
        }
    }
    return -1;
}

// --- building a resident -----------------------------------------------------------------------

// Per resident a hidden root under the screen layer, moved to the head each frame, holding the
// name, level, title and family labels, the level picture, the emblem, the small figure, six
// badge icons and the own arrow.
void CStateMyCohabitHouse::CreateOverlays() {
    if (UI() == nullptr) {
        return;
    }
    constexpr DevRect ROOT_RECT{-70, -35, 30, 15};
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        Ctl2D::CCtlStatic* const layer = UI()->GetLayerRoot(UI_LAYER_SCREEN);
        if (layer == nullptr) {
            continue;
        }
        auto root = std::make_unique<Ctl2D::CCtlStatic>();
        // The unique_ptr kept in m_overlayRoots owns the root. The layer it hangs under must not
        // delete it as well.
        root->SetOwnedElsewhere(true);
        // When creation fails the root is dropped at once and this seat's head pointers are not
        // set; the other resident still gets its own overlay.
        if (!root->Create("empty.an", &ROOT_RECT, layer)) {
            continue;
        }
        root->Show(false);
        HeadOverlay& o = m_heads[static_cast<size_t>(i)];
        // The name label is kept apart from the other head controls, and ShowHeadLabels takes a
        // null name as the sign that this seat has no overlay.
        if (auto* const name = MakeHeadChild<Ctl2D::CCtlLabel>(root.get(), LABEL_RECT)) {
            name->m_x = -60.0f;
            name->SetFontWeight(700);
            name->SetTextColour(0xFFFFFFFF);
            m_nameLabels[static_cast<size_t>(i)] = name;
        }
        o.level    = MakeHeadChild<Ctl2D::CCtlLabel>(root.get(), LABEL_RECT);
        o.title    = MakeHeadChild<Ctl2D::CCtlLabel>(root.get(), LABEL_RECT);
        o.family   = MakeHeadChild<Ctl2D::CCtlLabel>(root.get(), LABEL_RECT);
        o.levelPic = MakeHeadChild<Ctl2D::CCtlStatic>(root.get(), ICON_RECT);
        o.emblem   = MakeHeadChild<Ctl2D::CCtlStatic>(root.get(), ICON_RECT);
        o.figure   = MakeHeadChild<Ctl2D::CCtlAvtShow>(root.get(), SMALL_FIGURE_RECT);
        if (o.figure != nullptr) {
            o.figure->Show(false);  // until it has a special item to show
        }
        o.arrow = MakeHeadChild<Ctl2D::CCtlStatic>(root.get(), ICON_RECT);
        for (auto& badge : o.badges) {
            badge = MakeHeadChild<Ctl2D::CCtlStatic>(root.get(), ICON_RECT);
        }
        // The worn badges shown as items, in a row over the head from the middle outwards.
        static_assert(std::size(COMPANION_X) == COMPANION_FIGURES);
        for (size_t k = 0; k < COMPANION_FIGURES; ++k) {
            Ctl2D::CCtlAvtShow* const companion =
                MakeHeadChild<Ctl2D::CCtlAvtShow>(root.get(), COMPANION_RECT);
            if (companion != nullptr) {
                companion->m_x = COMPANION_X[k];
                companion->m_y = COMPANION_Y;
                companion->Show(false);  // until it has a worn badge to show
            }
            m_companionShows[static_cast<size_t>(i)][k] = companion;
        }
        // The arrow starts hidden; BuildResident shows it later, and only over the own figure.
        if (o.arrow != nullptr) {
            ShowHeadPicture(o.arrow, "arrow.an", "arrow\\");
            o.arrow->m_x = -10.0f;
            o.arrow->m_y = -80.0f;
            o.arrow->Show(false);
        }
        // Moving the pointer does not move the root itself, so the plain pointers to its children
        // stored above remain good as long as this entry is kept.
        m_overlayRoots[static_cast<size_t>(i)] = std::move(root);
    }
}

void CStateMyCohabitHouse::BuildResidents() {
    for (int32_t i = 0; i < RESIDENTS; ++i) {
        BuildResident(i);
    }
    // Must follow the building: BuildResident puts each figure at its standing place and clears
    // its seated mark, which would undo an earlier seating.
    PlaceSeatedResidents();
}

// Builds or rebuilds one seat: the old figure is taken down, a new one is made from the record,
// linked to the scene and placed, then its pose, bubble and labels are set. Without a record the
// seat stays empty and its arrow hidden. The caller runs PlaceSeatedResidents afterwards, since
// this always leaves the figure standing.
void CStateMyCohabitHouse::BuildResident(int32_t i) {
    if (i < 0 || i >= RESIDENTS) {
        return;
    }
    const size_t slot = static_cast<size_t>(i);
    // The frame lists are cleared before loading, because this runs again at each rebuild. Entry 0
    // belongs to picture 191, entry 1 to 192, and so on.
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack pack("Datas\\UI.bin");
        for (size_t k = 0; k < m_levelPicAnim.size(); ++k) {
            m_levelPicAnim[k].clear();
            g_pUIPicMgr->GetAnim(("Room\\level_pic" + std::to_string(191 + k) + ".an").c_str(),
                                 &m_levelPicAnim[k]);
        }
    }
    // The chat link knows the figures, so it lets go before one is destroyed. The models likewise
    // leave the scene before the figure that holds them is freed.
    if (m_avatars[slot] != nullptr) {
        m_chat.Unbind();
        m_avatars[slot]->LinkModels(nullptr);
        m_avatars[slot].reset();
    }
    m_residentPosed[slot]     = 0;
    CPlayerInfo* const player = HouseResidentRecord(i);
    const int32_t      own    = OwnSeat();
    if (player != nullptr) {
        // This is the house's level from the room data, not the player's level. It selects the
        // scene number given to the figure.
        const uint8_t level = g_pHouseRoomData->m_sceneKind;
        CAvatarModel* model = nullptr;
        // A model maker, when set, takes the place of loading from the avatar pack; the rest of
        // the build is the same for both.
        if (m_modelMaker) {
            model = m_modelMaker(*player);
        } else {
            const CScopedPack pack("Datas\\avatar.bin");
            model = CreatePlayerAvatar(*player, true, true, false);
        }
        const int32_t scene = HouseSceneOfLevel(level);
        // A level without a scene number stops the figure only when a scene is loaded. With no
        // scene at all the figure is still made, with no walk mask, and a negative scene number is
        // passed as 0.
        if (scene >= 0 || m_scene == nullptr) {
            const CWalkMask* const mask = m_scene != nullptr ? &m_scene->GetWalkMask() : nullptr;
            m_avatars[slot]             = std::make_unique<CRoomAvatar>(
                player, model, mask, static_cast<uint8_t>(scene < 0 ? 0 : scene));
        } else {
            // No figure takes over the model on this path, so it has to be deleted here.
            delete model;
        }
    }
    CRoomAvatar* const avatar = m_avatars[slot].get();
    if (avatar != nullptr) {
        // The listener captures the seat by value, so each figure reports its own seat however the
        // loop in BuildResidents goes on.
        avatar->avatarClickListeners.Add(
            NewDelegateFn<CRoomAvatar*>([this, i](CRoomAvatar*) { CollectClickedResident(i); }));
        // The held-item flags come with the record; the seated entry is the house's own.
        avatar->modeFlags[ROOM_AVATAR_SEATED] = 0;
        if (g_pSceneMgr != nullptr && m_scene != nullptr) {
            avatar->LinkModels(g_pSceneMgr->GetRoot());
        }
        if (avatar->GetPetModel() != nullptr && i == own) {
            m_ownPetOut = 1;
        }
        // The own figure starts at a fixed point chosen by seat, whatever position the record
        // holds. The other one stands where its record says, so it appears where the server last
        // placed it.
        const Vec3 at = i == own
                            ? START_POINTS[slot]
                            : Vec3{player->position[0], player->position[1], player->position[2]};
        avatar->SetPosition(at.x, at.y, at.z);
        const bool male = player->gender != 0;
        if (!ResidentMotionPlaying(*avatar)) {
            int32_t category = 0;
            // The loop ends at the lowest flag that is set, so flags 3 and 5 together give
            // category 102, that of flag 3. With none set the category stays 0 and nothing plays.
            for (int32_t flag = 1; flag <= 25 && category == 0; ++flag) {
                if (player->specialFlags[HeldFlagIndex(flag)] != 0) {
                    category = IDLE_OF_FLAG[flag];
                }
            }
            PlayCategory(*avatar, category, male, 0);
        }
        avatar->isLocal = i == own ? 1 : 0;
        if (const int32_t pose = StandingPose(*player)) {
            avatar->ShowStatusEffect(pose, 1);
        }
        avatar->ShowEmoteEffect(player->profileByteF);  // the record's emote byte
        // Each seat has two bubbles, and the gender chooses the one in use. Both are cleared, so
        // no text from an earlier resident of the seat is left in either.
        m_activeBubbles[slot] = male ? m_bubbles[slot] : m_bubbles2[slot];
        for (Ctl2D::CCtlChatBubble* const bubble : {m_bubbles[slot], m_bubbles2[slot]}) {
            if (bubble != nullptr) {
                bubble->Clear();
            }
        }
        avatar->BindChatPanel(m_activeBubbles[slot]);
        ShowHeadLabels(*player, i);
        if (m_bubbleHolder != nullptr) {
            BindChat();  // the chat link knows the new figure
        }
    }
    // Runs also when no figure was made, so an arrow left from a previous build is hidden again.
    if (Ctl2D::CCtlStatic* const arrow = m_heads[slot].arrow) {
        arrow->Show(avatar != nullptr && i == own);
    }
    // Does nothing if the motion chosen above is already running; otherwise it searches once more
    // in its own order of flags.
    PlayIdleMotion(i);
}

void CStateMyCohabitHouse::ShowHeadLabels(const CPlayerInfo& player, int32_t i) {
    HeadOverlay&            o    = m_heads[static_cast<size_t>(i)];
    Ctl2D::CCtlLabel* const name = m_nameLabels[static_cast<size_t>(i)];
    // No name label means that the overlay was not created for this seat, so none of its parts are
    // filled.
    if (name == nullptr) {
        return;
    }
    const std::string nick = ResidentNickname(player);
    name->SetText(nick);
    // Moves left by 2 per byte of the name. For 8 bytes the name starts at -16, and the level
    // below at -16 + 72 + 6 = 62.
    name->m_x = -2.0f * static_cast<float>(nick.size());
    name->m_y = -20.0f;
    if (o.level != nullptr) {
        // A byte of the bold name takes about nine pixels at this height: the level follows it.
        o.level->m_x = name->m_x + 9.0f * static_cast<float>(nick.size()) + 6.0f;
        o.level->m_y = name->m_y;
    }
    if (player.titleHidden == 0 && o.title != nullptr) {
        ShowTitle(player, o.title, true);
        PlaceTitle(player, i);
    }
    ShowCompanionFigures(i);
    // Comes after the title on purpose of order: ShowBadges empties the title again when there are
    // badges to show in its place.
    ShowBadges(player, i, true);
    ShowLevel(player, i);
    // As in StandingPose, a level of 65535 is kept out, so an unset level does not get the colour
    // for levels above 195.
    const uint16_t level = static_cast<uint16_t>(player.level);
    name->SetTextColour(level > 195 && level != 65535 ? 0xFFFF7600 : 0xFFFFFFFF);
    for (Ctl2D::CCtlLabel* const label : {name, o.level}) {
        if (label != nullptr) {
            label->SetFontHeight(14);
            label->SetOutlineColour(0xFF000000);
        }
    }
    // Has to follow both the text and the font height, as the label is measured with its current
    // text and font.
    WidenToText(*name);
    std::vector<TexFrame> emblems;
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack pack("Datas\\UI.bin");
        g_pUIPicMgr->GetAnim("Emblem\\Emblem_Small.an", &emblems);
    }
    // Both parts are needed: the family flag and an emblem other than -1. PlaceTitle uses the same
    // test, and the two must agree for title and family name to keep their own heights.
    const bool family = player.hasFamily != 0 && player.familyEmblem != -1;
    if (family && o.family != nullptr) {
        if (o.arrow != nullptr) {
            o.arrow->m_y -= 45.0f;
        }
        const std::string familyName(TextOf(player.familyName));
        o.family->SetText(familyName);
        o.family->Show(true);
        o.family->m_y -= 20.0f;
        if (o.emblem != nullptr) {
            ShowHeadFrame(o.emblem, emblems, static_cast<size_t>(player.familyEmblem));
            // The emblem stands left of the family name, by 4 per byte plus 20: a name of 10 bytes
            // puts it 60 to the left. The small figure goes another 45 beyond it.
            o.emblem->m_x = o.family->m_x - 4.0f * static_cast<float>(familyName.size()) - 20.0f;
            o.emblem->m_y = o.family->m_y - 3.0f;
            if (o.figure != nullptr) {
                o.figure->m_x = o.emblem->m_x - 45.0f;
            }
        }
    } else {
        // Without a family the badges take this height. ShowBadges reads its row height from the
        // first badge, so later badge replies keep it.
        for (Ctl2D::CCtlStatic* const badge : o.badges) {
            if (badge != nullptr) {
                badge->m_y = -45.0f;
            }
        }
        // The last frame of the emblem picture is used for a resident without a family.
        if (!emblems.empty()) {
            ShowHeadFrame(o.emblem, emblems, emblems.size() - 1);
        }
        if (o.figure != nullptr) {
            o.figure->m_x = -15.0f;
            o.figure->m_y -= 20.0f;
        }
    }
}

void CStateMyCohabitHouse::ShowTitle(const CPlayerInfo& player, Ctl2D::CCtlLabel* title,
                                     bool building) {
    // Callers pass the seat's title pointer untested, and it is null when the overlay was not
    // created.
    if (title == nullptr) {
        return;
    }
    const TitleView view = TitleOf(player, building);
    title->SetText(view.text);
    title->SetTextColour(view.colour);
    title->SetOutlineColour(view.shadow);
    title->SetFontHeight(14);
    WidenToText(*title);  // a long title is never cut either
}

void CStateMyCohabitHouse::PlaceTitle(const CPlayerInfo& player, int32_t i) {
    Ctl2D::CCtlLabel* const title = m_heads[static_cast<size_t>(i)].title;
    if (title == nullptr) {
        return;
    }
    // Depends on the text's length in bytes, so this must run after ShowTitle. A title of 6 bytes
    // is placed at -52, an empty one at -40.
    title->m_x = -2.0f * (static_cast<float>(title->GetText().size()) + 20.0f);
    // With a family the height is left alone, because the family name needs its own line there.
    if (!(player.hasFamily != 0 && player.familyEmblem != -1)) {
        title->m_y = -44.0f;
    }
}

void CStateMyCohabitHouse::ShowLevel(const CPlayerInfo& player, int32_t i) {
    // Shows the level either as a picture or as text, never both: each is emptied first, then the
    // view chooses one. This lets a changed level switch from one form to the other without
    // leaving the old one behind.
    HeadOverlay&            o    = m_heads[static_cast<size_t>(i)];
    Ctl2D::CCtlLabel* const name = m_nameLabels[static_cast<size_t>(i)];
    if (o.level == nullptr || o.levelPic == nullptr || name == nullptr) {
        return;
    }
    ShowHeadPicture(o.levelPic, "empty.an", "Room\\");
    o.level->SetText("");
    const RoomLevelView view = RoomSeatLevelView(player.level, player.levelHiddenValue != 0);
    if (view.picture != 0) {
        // The picture's place follows the name's length: with a name of 8 bytes it stands 82 to
        // the right of the name's start.
        o.levelPic->m_x =
            name->m_x + 4.0f * static_cast<float>(TextOf(player.nickname).size()) + 50.0f;
        o.levelPic->m_y           = name->m_y + 20.0f;
        const std::string picture = "level_pic" + std::to_string(view.picture) + ".an";
        ShowHeadPicture(o.levelPic, picture.c_str(), "Room\\");
        return;
    }
    o.level->SetText(view.text);
}

void CStateMyCohabitHouse::ShowBadges(const CPlayerInfo& player, int32_t i, bool building) {
    if (g_pPlayerInfoMgr != nullptr) {
        // The same plan that decides the companion figures decides here whether the badges give
        // way. If anything is to be shown as an item, the icons and the title are left as they
        // are.
        const CompanionPlan items = PlanCompanionFigures(
            *g_pPlayerInfoMgr, std::string(TextOf(player.nickname)), COMPANION_FIGURES);
        if (!items.shown.empty() || items.special >= 0) {
            return;  // the items worn over the head stand there instead
        }
    }
    HeadOverlay& o = m_heads[static_cast<size_t>(i)];
    for (Ctl2D::CCtlStatic* const badge : o.badges) {
        ShowHeadPicture(badge, "empty.an", "PlayerInformationDlg\\");
    }
    o.badgePlaces                  = 0;
    const HeadEffortTable& effects = LoadHeadEffortTable();
    for (int32_t k = 1; k <= 6; ++k) {
        const int32_t value = player.badgeIds[k - 1];
        if (value == -1) {
            continue;
        }
        // Set before the effect is looked up, so a value without an effect still takes up its
        // place, and so does a gap. Ids in places 1 and 3 give three places, at -37, -12 and 13,
        // with the middle one empty.
        o.badgePlaces  = k;
        const auto row = effects.find(value);
        if (row == effects.end()) {
            continue;  // a value without a head effect shows nothing
        }
        // The path goes from the badge value to its head effect, from there to an item code, and
        // from the item to its picture. An item without a picture name leaves the icon empty.
        const std::string& picture = FindDressInfo(row->second.ItemCode()).pictureName;
        if (!picture.empty()) {
            ShowHeadPicture(o.badges[static_cast<size_t>(k - 1)], picture.c_str(),
                            "PlayerInformationDlg\\");
        }
    }
    const float y = o.badges[0] != nullptr ? o.badges[0]->m_y : 0.0f;
    for (int32_t k = 1; k <= o.badgePlaces; ++k) {
        if (Ctl2D::CCtlStatic* const badge = o.badges[static_cast<size_t>(k - 1)]) {
            badge->m_x = BadgeX(k, o.badgePlaces);
            badge->m_y = y;
        }
    }
    // Badges and title share the space over the head. With a badge place taken the title is
    // emptied, and once the last badge has gone the title is set and placed again, unless the
    // player hides it.
    if (o.badgePlaces > 0) {
        if (o.title != nullptr) {
            o.title->SetText("");
        }
    } else if (player.titleHidden == 0) {
        ShowTitle(player, o.title, building);
        PlaceTitle(player, i);
    }
}

// The small figure's picture stays empty; the companion figures follow the badge entries.
void CStateMyCohabitHouse::ShowCompanionFigures(int32_t i) {
    ShowHeadPicture(m_heads[static_cast<size_t>(i)].figure, "empty.an", "Room\\");
    if (const CPlayerInfo* const record = HouseResidentRecord(i)) {
        ShowCompanionFigures(std::string(TextOf(record->nickname)), i);
    }
}

// --- replies that change the heads ------------------------------------------------------------

void CStateMyCohabitHouse::OnResidentEntered(CMsg& /*msg*/) {
    if (g_pHouseRoomData == nullptr) {
        return;
    }
    // The seat comes from the house data and not from the message, so that data must have taken in
    // the message before this runs.
    const uint8_t seat = g_pHouseRoomData->m_msgIndex;
    if (seat >= RESIDENTS) {
        return;
    }
    BuildResident(seat);
    PlaceSeatedResidents();
}

void CStateMyCohabitHouse::OnResidentBadges(CMsg& msg) {
    uint8_t seat  = 0;
    int32_t count = 0;
    MsgReadByte(msg, seat);
    msg.ReadData(&count, 4);
    // Each entry takes at least its value, an empty text and its kind.
    constexpr size_t ENTRY_MIN = 4 + 1 + 1;
    // The count is checked against what the message can hold before the loop trusts it: with 60
    // bytes left, at most 10 entries of 6 bytes fit.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / ENTRY_MIN) {
        MRV_LOG_WARNING("the resident badges (13081) count %d does not fit the message", count);
        return;
    }
    std::array<int32_t, PLAYER_BADGE_IDS> badges;
    // Places that the message does not name stay at -1, so the reply replaces the whole set and
    // can also remove a badge.
    badges.fill(-1);
    for (int32_t n = 0; n < count; ++n) {
        int32_t     value = 0;
        std::string text;
        uint8_t     kind = 0;
        msg.ReadData(&value, 4);
        msg >> text;
        MsgReadByte(msg, kind);
        // The kind is the badge's place, from 1 to 6. Entries of another kind are read, to keep
        // the position in the message, and dropped; if a place comes twice, the later value stays.
        if (kind >= 1 && kind <= 6) {
            badges[kind - 1] = value;
        }
    }
    CPlayerInfo* const player = HouseResidentRecord(seat);
    // The badges are gathered apart and copied only once the whole message has been read, so a
    // message that breaks off leaves the record unchanged.
    if (msg.IsBad() || player == nullptr) {
        return;
    }
    std::copy(badges.begin(), badges.end(), player->badgeIds);
    ShowCompanionFigures(seat);
    ShowBadges(*player, seat, false);
}

void CStateMyCohabitHouse::OnLevelInfoBC(CMsg& msg) {
    std::string nick;
    int32_t     values[3] = {};
    msg >> nick;
    msg.ReadData(values, sizeof values);
    if (msg.IsBad()) {
        return;
    }
    const int32_t      seat   = SeatOfName(nick);
    CPlayerInfo* const player = HouseResidentRecord(seat);
    if (player == nullptr) {
        return;
    }
    // The first value is stored twice: as the mark that ShowLevel reads to hide the level, and
    // again as the first status item.
    player->levelHiddenValue = values[0];
    std::copy(values, values + 3, player->statusItems);
    ShowLevel(*player, seat);
}

// The title change answers the local player; it is applied to the host's seat.
void CStateMyCohabitHouse::OnTitleChangeAck(CMsg& msg) {
    CPlayerInfo* const player = HouseResidentRecord(0);
    uint8_t            result = 0, title = 0;
    MsgReadByte(msg, result);
    // The title byte is read only after a result of 0, so a refusal changes neither record nor
    // label.
    if (player == nullptr || msg.IsBad() || result != 0) {
        return;
    }
    MsgReadByte(msg, title);
    if (msg.IsBad()) {
        return;
    }
    player->titleByte = title;
    if (player->titleHidden == 0) {
        ShowTitle(*player, m_heads[0].title, false);
        PlaceTitle(*player, 0);
    }
}

// --- idle and seated figures -------------------------------------------------------------------

void CStateMyCohabitHouse::PlayIdleMotion(int32_t seat) {
    CRoomAvatar* const       avatar = GetResident(seat);
    const CPlayerInfo* const player = HouseResidentRecord(seat);
    // A running motion is not interrupted, nor is a figure whose facing is held. A caller that
    // wants the idle motion to replace another must stop that one first, as OnStandUpBC does.
    if (avatar == nullptr || player == nullptr || m_keepFacing[static_cast<size_t>(seat)] != 0 ||
        ResidentMotionPlaying(*avatar)) {
        return;
    }
    const auto held = [player](int32_t flag) {
        return player->specialFlags[HeldFlagIndex(flag)] != 0;
    };
    int32_t category = 0;
    // Flag 1 comes first unless flag 29 is held too. With 1, 29 and 4 held, flag 1 is passed over
    // and flag 4 gives category 48.
    if (held(1) && !held(29)) {
        category = IDLE_OF_FLAG[1];
    }
    // Flag 14 goes before 11, 12 and 13 here.
    static constexpr int32_t ORDER[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 14, 11, 12,
                                        13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    for (const int32_t flag : ORDER) {
        // The first held flag in the order wins, since later ones find the category already set.
        // Flags 11 and 14 together give 134, while the search in BuildResident gives 132.
        if (category == 0 && held(flag)) {
            category = IDLE_OF_FLAG[flag];
        }
    }
    PlayCategory(*avatar, category, player->gender != 0, 0);
}

// Puts the ten flags aside and clears them, so that a seated figure does not count as holding
// anything. RestoreHeldFlags has to come before the next save for this seat, because a second save
// would store the cleared values.
void CStateMyCohabitHouse::SaveHeldFlags(int32_t seat) {
    CRoomAvatar* const avatar = GetResident(seat);
    CPlayerInfo* const player = HouseResidentRecord(seat);
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    for (size_t k = 0; k < SAVED_FLAGS.size(); ++k) {
        uint8_t& flag = player->specialFlags[HeldFlagIndex(SAVED_FLAGS[k])];
        m_savedHeldFlags[static_cast<size_t>(seat)][k] = flag;
        flag                                           = 0;
    }
}

// Needs only the record, not the figure, and writes the flags back in the order of SAVED_FLAGS.
void CStateMyCohabitHouse::RestoreHeldFlags(int32_t seat) {
    CPlayerInfo* const player = HouseResidentRecord(seat);
    if (player == nullptr) {
        return;
    }
    for (size_t k = 0; k < SAVED_FLAGS.size(); ++k) {
        player->specialFlags[HeldFlagIndex(SAVED_FLAGS[k])] =
            m_savedHeldFlags[static_cast<size_t>(seat)][k];
    }
}

void CStateMyCohabitHouse::SeatAvatar(CRoomAvatar& avatar, int32_t seat, uint8_t spot,
                                      uint8_t gender) {
    Vec3 at{};
    // With no known scene the figure is neither moved nor marked as seated.
    if (!SitPoint(CurrentScene(m_scene.get()), spot, &at)) {
        return;
    }
    avatar.SetPosition(at.x, at.y, at.z);
    // Spots 0 and 2 are turned by -90 degrees; the other six face straight ahead.
    avatar.yawDegrees                          = spot == 0 || spot == 2 ? -90.0f : 0.0f;
    // This mark makes UpdateOwnMovement treat the next arrow as standing up, and makes SitOnSofa
    // and LieOnBed ignore further clicks.
    m_residentPosed[static_cast<size_t>(seat)] = 1;
    PlayCategory(avatar, CATEGORY_SEATED + spot, gender != 0, 1);
}

void CStateMyCohabitHouse::PlaceSeatedResidents() {
    for (int32_t seat = 0; seat < RESIDENTS; ++seat) {
        const CPlayerInfo* const player = HouseResidentRecord(seat);
        CRoomAvatar* const       avatar = GetResident(seat);
        // A record that says 255 is standing and is skipped, so its figure keeps the place
        // BuildResident gave it.
        if (player == nullptr || avatar == nullptr || player->furnitureSeat >= SPOTS) {
            continue;
        }
        m_otherSitSpot = player->furnitureSeat;
        SeatAvatar(*avatar, seat, player->furnitureSeat, player->gender);
    }
}

void CStateMyCohabitHouse::RebuildOwnAvatar() {
    CRoomAvatar* const       avatar = OwnAvatar();
    const CPlayerInfo* const local  = LocalPlayerRecord();
    CAvatarModel* const      model  = avatar != nullptr ? avatar->GetModel() : nullptr;
    if (model == nullptr || local == nullptr) {
        return;
    }
    // The model object itself is kept and undressed first, so pointers to it stay valid and no
    // piece of the old outfit remains under the new one.
    model->RemoveAttachedModels();
    model->RemoveAllParts();
    {
        const CScopedPack pack("Datas\\Avatar.bin");
        DressAvatarModel(*local, model, true, true, false);
    }
    avatar->HideStatusEffects();
    if (const int32_t pose = StandingPose(*local)) {
        avatar->ShowStatusEffect(pose, 1);
    }
    // Unlike the other idle searches, this one falls back to category 21, so the figure gets a
    // motion even with no flag set.
    int32_t category = 21;
    for (int32_t flag = 1; flag <= 25; ++flag) {
        if (local->specialFlags[HeldFlagIndex(flag)] != 0) {
            category = IDLE_OF_FLAG[flag];
            break;
        }
    }
    // These three categories belong to flags 4, 24 and 25 in IDLE_OF_FLAG; a change in that table
    // has to be followed here.
    const bool loop = category == 48 || category == 105 || category == 107;
    PlayCategory(*avatar, category, local->gender != 0, loop ? 1 : 0);
}

// --- the own walk ------------------------------------------------------------------------------

void CStateMyCohabitHouse::BindResidentInput() {
    // One control receives both the keys and the mouse for the scene. The listeners added below
    // keep a plain pointer to this house, so it must still exist whenever they fire.
    Ctl2D::CCtlEventSink* const keys = UI() != nullptr ? hall::Find("shortcut") : nullptr;
    if (keys == nullptr) {
        return;
    }
    keys->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
        [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
            OnKeyDown(static_cast<int32_t>(key));
        }));
    keys->m_onKeyUp.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
        [this](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
            OnKeyUp(static_cast<int32_t>(key));
        }));
    keys->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
        [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnSceneClick(x, y); }));
    keys->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
        [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnHoverPick(x, y); }));
}

void CStateMyCohabitHouse::OnKeyDown(int32_t key) {
    const int32_t own = OwnSeat();
    // An open message box blocks new key presses. OnKeyUp has no such test, so an arrow held when
    // the box appears can still be released and the walk stopped.
    if (own >= RESIDENTS || (UI() != nullptr && UI()->GetMessageBox() != nullptr)) {
        return;
    }
    // Up and Down in the chat line walk the sent lines; Enter stays the house's own.
    if ((key == KC_UP || key == KC_DOWN) && g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->OnHistoryKey(key);
    }
    CRoomAvatar* const avatar = OwnAvatar();
    // After an interaction the first key of any kind puts the figure back where it stood before,
    // and the mark is cleared so that it happens once.
    if (avatar != nullptr && m_interRunning == 0 && m_returnMark[static_cast<size_t>(own)] != 0) {
        const Vec3 back = m_savedPositions[static_cast<size_t>(own)];
        avatar->SetPosition(back.x, back.y, back.z);
        m_returnMark[static_cast<size_t>(own)] = 0;
    }
    if (key == KC_RETURN) {
        // Starting with both marks at 0, the first Enter only arms, and the second moves the
        // keyboard to the bubble's edit field.
        if (m_enterArmed != 0) {
            Ctl2D::CCtlChatBubble* const bubble = m_activeBubbles[static_cast<size_t>(own)];
            if (bubble != nullptr && bubble->GetEdit() != nullptr) {
                g_pKeyboardFocusSink = bubble->GetEdit();
            }
            m_enterArmed = 0;
            m_enterUsed  = 1;
        }
        // Tested after the block above, so the press that used the armed Enter does not arm it
        // again.
        if (m_enterUsed == 0) {
            m_enterArmed = 1;
        }
        return;
    }
    const int32_t direction = RoomArrowDirection(key);
    if (direction < 0 || m_interRunning != 0) {
        return;
    }
    // A held pose is released before the walk, as a figure kept in its facing could not turn.
    if (m_keepFacing[static_cast<size_t>(own)] != 0) {
        ReleasePairing(own);
    }
    // The newest arrow replaces the one held before, even if that key is still down.
    m_heldArrow    = direction;
    m_arrowPressed = 1;
    // Ends the current walk at once. The new direction is taken up by UpdateOwnMovement, which
    // finds m_arrowPressed set.
    SendStopWalk();
}

void CStateMyCohabitHouse::OnKeyUp(int32_t key) {
    const int32_t direction = RoomArrowDirection(key);
    // Only the release of the arrow now in charge stops the figure. With Left held, then Up
    // pressed, letting go of Left changes nothing.
    if (direction >= 0 && direction == m_heldArrow) {
        m_heldArrow    = -1;
        m_arrowPressed = 0;  // a tap within a frame leaves nothing pending
        SendStopWalk();
    }
}

void CStateMyCohabitHouse::SendStopWalk() {
    CRoomAvatar* const avatar = OwnAvatar();
    // Returning when nothing walks keeps this cheap to repeat: UpdateOwnMovement calls it each
    // time no arrow is held, and one stop is sent per walk.
    if (avatar == nullptr || !Walks(*avatar)) {
        return;
    }
    g_pHouseRoomData->m_walkingIndex = static_cast<uint8_t>(OwnSeat());
    // A copy, so the point handed to StopWalkAt does not change while the figure's own position is
    // being updated.
    const Vec3 at                    = avatar->position;
    avatar->StopWalkAt(&at);
    avatar->walkState        = 0;
    avatar->hasStopTarget    = 0;
    avatar->walkStartPending = 0;
    // The 1 tells the other side to walk to this point, so its figure covers the same stretch and
    // ends in the same place.
    SendMove(avatar->direction, 1, avatar->position);
}

// The turn is told first (standing at the point), then the figure walks the held way until the
// key goes up; the stop tells where it ended.
void CStateMyCohabitHouse::SendFacing(int32_t direction) {
    CRoomAvatar* const avatar = OwnAvatar();
    // The turn waits until an earlier walk, a stop still under way or a busy pose has finished.
    if (avatar == nullptr || Walks(*avatar) || avatar->hasStopTarget != 0 ||
        avatar->oneShotBusy != 0 || avatar->couplePoseBusy != 0) {
        return;
    }
    // Sent before the figure starts, so the message carries the point where the turn took place.
    SendMove(direction, 0, avatar->position);
    avatar->SetFacing(direction);
    avatar->StartWalk(static_cast<uint32_t>(direction));
    avatar->walkStartPending = 1;
}

// Carries out what the key handlers only noted: it stops when no arrow is held, stands a seated
// figure up, or starts one walk for one press.
void CStateMyCohabitHouse::UpdateOwnMovement() {
    const int32_t      own    = OwnSeat();
    CRoomAvatar* const avatar = OwnAvatar();
    if (avatar == nullptr) {
        return;
    }
    if (m_heldArrow == -1) {
        SendStopWalk();
        return;
    }
    // The pending press is not cleared here, so the walk begins once the pose has ended, if the
    // key is still held.
    if (avatar->oneShotBusy != 0 || avatar->couplePoseBusy != 0) {
        return;
    }
    const size_t seat = static_cast<size_t>(own);
    if (m_residentPosed[seat] != 0) {
        CPlayerInfo* const player = HouseResidentRecord(own);
        uint8_t            spot   = m_ownSitSpot;
        // A figure seated from its record by PlaceSeatedResidents has no own spot noted, so the
        // record's spot is used instead.
        if (spot >= SPOTS && player != nullptr) {
            spot = player->furnitureSeat;
        }
        RestoreHeldFlags(own);
        m_residentPosed[seat] = 0;
        Vec3       at{};
        // A figure set down by an interaction on walkable ground stays there; otherwise it moves
        // to the spot's standing point. If the spot is unknown, StandPoint fails and the figure
        // stays where it is.
        const bool keep = m_placedAfterInteraction != 0 && avatar->IsOnWalkable();
        if (!keep && StandPoint(CurrentScene(m_scene.get()), spot, &at)) {
            avatar->SetPosition(at.x, at.y, at.z);
        }
        m_placedAfterInteraction = 0;
        m_ownSitSpot             = NOT_SEATED;
        if (player != nullptr) {
            player->furnitureSeat = NOT_SEATED;
        }
        if (LocalPlayerRecord() != nullptr && LocalPlayerRecord()->GetCarriedPet() != nullptr) {
            RefreshResidentPet(own);
        }
        // The figure has already stood up by now and does not wait for the answer, which is why
        // OnStandUpAck has nothing to do.
        SendHouseEmpty(MSG_HOUSE_STAND_UP, 0);
        PlayCategory(*avatar, CATEGORY_STAND_UP, player != nullptr && player->gender != 0, 1);
        // Returns with m_arrowPressed still set, so the same press that made the figure stand also
        // starts its walk on a later call.
        return;
    }
    if (m_arrowPressed == 0 || Walks(*avatar)) {
        return;
    }
    // Cleared before the start so that one press begins one walk, which then lasts until the key
    // is released.
    m_arrowPressed = 0;
    SendFacing(m_heldArrow);
}

void CStateMyCohabitHouse::OnResidentMove(CMsg& msg) {
    uint8_t seat = 0, direction = 0, moving = 0;
    float   xyz[3] = {};
    MsgReadByte(msg, seat);
    MsgReadByte(msg, direction);
    MsgReadByte(msg, moving);
    msg.ReadData(xyz, sizeof xyz);
    // The own figure is moved by the keys, so a message that names the own seat is ignored.
    if (msg.IsBad() || seat >= RESIDENTS || static_cast<int32_t>(seat) == OwnSeat()) {
        return;
    }
    // Comparisons with NaN are false, so such a point would pass the "behind" test below and
    // become a walk target that is never reached.
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) {
        MRV_LOG_WARNING("resident %u moves to a point that is not finite; ignored",
                        static_cast<unsigned>(seat));
        return;
    }
    CRoomAvatar* const avatar = GetResident(seat);
    CPlayerInfo* const player = HouseResidentRecord(seat);
    if (avatar == nullptr || player == nullptr || avatar->interaction != 0) {
        return;
    }
    if (m_keepFacing[seat] != 0) {
        ReleasePairing(seat);
    }
    g_pHouseRoomData->m_walkingIndex = seat;
    player->facingByte               = direction & 3;
    player->moveState                = moving;
    // The record takes the end point at once, even while the figure is still walking towards it.
    std::copy(xyz, xyz + 3, player->position);
    const Vec3    to{xyz[0], xyz[1], xyz[2]};
    const int32_t way = direction & 3;
    if (moving == 1) {
        // Walk along the way to the point; one behind the figure is reached at once.
        const bool  alongX = way == 1 || way == 3;
        // The distance to go in the walking direction, where 3 is +x, 1 is -x, 0 is +z and 2 is
        // -z. From x 10 to x 50, direction 3 gives 40 and the figure walks; direction 1 gives -40
        // and it is placed there directly.
        const float ahead  = alongX ? (to.x - avatar->position.x) * (way == 3 ? 1.0f : -1.0f)
                                    : (to.z - avatar->position.z) * (way == 0 ? 1.0f : -1.0f);
        if (ahead <= 0.0f) {
            avatar->SetPosition(to.x, to.y, to.z);
            avatar->SetFacing(way);
            return;
        }
        // The sideways coordinate jumps to the target first, so a straight walk along one axis
        // ends exactly on the point.
        avatar->SetPosition(alongX ? avatar->position.x : to.x, to.y,
                            alongX ? to.z : avatar->position.z);
        avatar->StartWalk(static_cast<uint32_t>(way));
        avatar->hasStopTarget = 1;
        avatar->stopTarget    = to;
        return;
    }
    // A turn or a stand: the walk and any stop target are dropped, so an older target cannot pull
    // the figure away from the new point.
    avatar->StopWalkAt(nullptr);
    avatar->walkState     = 0;
    avatar->hasStopTarget = 0;
    avatar->SetPosition(to.x, to.y, to.z);
    avatar->SetFacing(way);
}

void CStateMyCohabitHouse::OnResidentLeft(CMsg& msg) {
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad() || seat >= RESIDENTS) {
        return;
    }
    CRoomAvatar* const avatar = GetResident(seat);
    if (avatar != nullptr) {
        for (CRoomAvatarNameTag* const tag : {avatar->GetPetNameTag(), avatar->GetBabyNameTag()}) {
            if (tag != nullptr) {
                tag->Show(false);
            }
        }
    }
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_invitedSeat = -1;
    }
    // As in BuildResident, the chat lets go of the figure and the models leave the scene before it
    // is destroyed. BindChat at the end links the chat again for whoever remains.
    m_chat.Unbind();
    if (avatar != nullptr) {
        avatar->LinkModels(nullptr);
        m_avatars[seat].reset();
    }
    m_residentPosed[seat] = 0;
    if (m_activeBubbles[seat] != nullptr) {
        m_activeBubbles[seat]->Clear();
        m_activeBubbles[seat] = nullptr;
    }
    if (m_overlayRoots[seat] != nullptr) {
        m_overlayRoots[seat]->Show(false);
    }
    BindChat();
}

// --- sofa and bed
// ---------------------------------------------------------------------------------

namespace {

// Asks for a place, 1 for the sofa and 0 for the bed. The server chooses the spot and names it in
// the reply that OnSeatAck handles.
void AskSeat(int32_t place) {
    CMsg msg(MSG_HOUSE_SIT);
    msg.WriteData(&place, 4);
    SendHouse(msg, 0);
}

}  // namespace

void CStateMyCohabitHouse::SitOnSofa() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        // The refusal is decided here from the item in slot 8, before any state changes and
        // without asking the server.
        if (const char* const refusal = SeatRefusal(local->worn[8], true)) {
            hall::Box(1, refusal);
            return;
        }
    }
    const int32_t      own    = OwnSeat();
    CRoomAvatar* const avatar = OwnAvatar();
    if (own >= RESIDENTS || avatar == nullptr || Walks(*avatar) || avatar->hasStopTarget != 0 ||
        m_arrowPressed != 0 || m_residentPosed[static_cast<size_t>(own)] != 0) {
        return;
    }
    m_residentPosed[static_cast<size_t>(own)] = 1;  // pending until the answer
    AskSeat(1);
}

// The same steps as SitOnSofa with the bed's texts and place 0. An item whose row has no bed text
// passes this check.
void CStateMyCohabitHouse::LieOnBed() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        if (const char* const refusal = SeatRefusal(local->worn[8], false)) {
            hall::Box(1, refusal);
            return;
        }
    }
    const int32_t      own    = OwnSeat();
    CRoomAvatar* const avatar = OwnAvatar();
    if (own >= RESIDENTS || avatar == nullptr || Walks(*avatar) || avatar->hasStopTarget != 0 ||
        m_arrowPressed != 0 || m_residentPosed[static_cast<size_t>(own)] != 0) {
        return;
    }
    // Marked before the answer comes, so a second click sends no second request; OnSeatAck clears
    // it again on a refusal.
    m_residentPosed[static_cast<size_t>(own)] = 1;
    AskSeat(0);
}

void CStateMyCohabitHouse::OnSeatAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    const int32_t own = OwnSeat();
    if (result != 0) {
        // A refused seat was never taken: the figure may ask again, and an arrow sends no
        // stand-up for it.
        if (own >= 0) {
            m_residentPosed[static_cast<size_t>(own)] = 0;
        }
        if (result == -1) {
            hall::Box(1, "不在等待房间");
        } else if (result == -2) {
            hall::Box(1, "没有空位置");
        }
        return;
    }
    uint8_t spot = 0;
    MsgReadByte(msg, spot);
    if (msg.IsBad()) {
        return;
    }
    if (spot >= SPOTS) {
        MRV_LOG_WARNING("the seat answer (13076) names spot %u, past the house's eight; ignored",
                        static_cast<unsigned>(spot));
        // An unusable spot is handled like a refusal, so the pending mark does not block later
        // requests.
        if (own >= 0) {
            m_residentPosed[static_cast<size_t>(own)] = 0;
        }
        return;
    }
    CRoomAvatar* const       avatar = OwnAvatar();
    const CPlayerInfo* const local  = LocalPlayerRecord();
    if (avatar == nullptr) {
        return;
    }
    // Kept for UpdateOwnMovement, which needs the spot to find the standing point.
    m_ownSitSpot = spot;
    SaveHeldFlags(own);
    SeatAvatar(*avatar, own, spot, local != nullptr ? local->gender : avatar->gender);
}

// Nothing is left to do, since UpdateOwnMovement stood the figure up when it sent the request.
void CStateMyCohabitHouse::OnStandUpAck(CMsg& /*msg*/) {}

void CStateMyCohabitHouse::OnSeatBC(CMsg& msg) {
    std::string name;
    uint8_t     spot = 0;
    msg >> name;
    MsgReadByte(msg, spot);
    if (msg.IsBad()) {
        return;
    }
    if (spot >= SPOTS) {
        MRV_LOG_WARNING("%s sits on spot %u (13079), past the house's eight; ignored", name.c_str(),
                        static_cast<unsigned>(spot));
        return;
    }
    const int32_t            seat   = SeatOfName(name);
    CRoomAvatar* const       avatar = GetResident(seat);
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    // The name must belong both to a figure in the house and to a known player, whose gender
    // chooses the seated motion.
    if (avatar == nullptr || known == nullptr) {
        return;
    }
    // OnStandUpBC brings only a name, so the spot is remembered here for finding the standing
    // point then.
    m_otherSitSpot = spot;
    SaveHeldFlags(seat);
    SeatAvatar(*avatar, seat, spot, known->gender);
}

void CStateMyCohabitHouse::OnStandUpBC(CMsg& msg) {
    std::string name;
    msg >> name;
    if (msg.IsBad()) {
        return;
    }
    const int32_t            seat   = SeatOfName(name);
    CRoomAvatar* const       avatar = GetResident(seat);
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    if (avatar == nullptr || known == nullptr) {
        return;
    }
    m_residentPosed[static_cast<size_t>(seat)] = 0;
    // The flags return before PlayIdleMotion at the end, which reads them to choose the motion.
    RestoreHeldFlags(seat);
    Vec3 at{};
    if (StandPoint(CurrentScene(m_scene.get()), m_otherSitSpot, &at)) {
        avatar->SetPosition(at.x, at.y, at.z);
    }
    // An outfit that came while the figure sat waited for it to stand: it is dressed anew.
    CAvatarModel* const model = avatar->GetModel();
    if (model != nullptr) {
        model->RemoveAttachedModels();
        model->RemoveAllParts();
        const CScopedPack pack("Datas\\Avatar.bin");
        DressAvatarModel(*known, model, true, true, false);
    }
    // PlayIdleMotion leaves a running motion alone, so the seated one must be stopped first or the
    // figure would go on sitting in the air.
    if (model != nullptr && model->GetHierarchy() != nullptr) {
        model->GetHierarchy()->GetMotionPlayer()->Stop();
    }
    if (known->GetCarriedPet() != nullptr) {
        RefreshResidentPet(seat);
    }
    PlayIdleMotion(seat);
}

// --- the house's objects
// ---------------------------------------------------------------------------

// The house object under a point of the screen, -1 for none; a pot picked with `select` is
// highlighted by the scene.
int32_t CStateMyCohabitHouse::PickSceneObject(int32_t x, int32_t y, bool select) {
    if (m_scene == nullptr) {
        return -1;
    }
    // The device gets the camera's current view and projection before the pick, so that the screen
    // point is matched to what the camera shows now.
    if (g_pRenderSys != nullptr && g_pRenderSys->GetDevice() != nullptr &&
        g_pCameraMgr != nullptr) {
        g_pRenderSys->GetDevice()->SetTransform(TransformType::View, g_pCameraMgr->GetView());
        g_pRenderSys->GetDevice()->SetTransform(TransformType::Projection,
                                                g_pCameraMgr->GetProjection());
    }
    int32_t index = -1;
    return m_scene->PickHouseObject(x, y, &index, select) ? index : -1;
}

void CStateMyCohabitHouse::OnSceneClick(int32_t x, int32_t y) {
    if (const int32_t index = PickSceneObject(x, y, false); index >= 0) {
        OnSceneObject(index);
    }
}

void CStateMyCohabitHouse::OnHoverPick(int32_t x, int32_t y) {
    // The index is not needed; the call is made for the highlight that select turns on.
    PickSceneObject(x, y, true);
}

void CStateMyCohabitHouse::OnSceneObject(int32_t index) {
    OnPotClicked(index);
    const int32_t scene = CurrentScene(m_scene.get());
    // Each scene has the task object at another index: 3 in scene 39, 4 in scene 40 and 6 in scene
    // 41. A dialog already open is not replaced by a second click.
    if (((scene == 39 && index == 3) || (scene == 40 && index == 4) ||
         (scene == 41 && index == 6)) &&
        GetDialog(HouseDialog::Task) == nullptr) {
        OpenDialog(HouseDialog::Task, std::make_unique<CCohabitTaskDlg>());
    }
    const uint8_t level = g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_sceneKind : 0;
    if (level < 1 || level > 3) {
        return;
    }
    // By house level: photo booth, wardrobe, bed, sofa, baby information.
    static constexpr int32_t OBJECTS[5][3] = {
        {6, 10, 14}, {5, 8, 12}, {4, 5, 8}, {8, 7, 9}, {7, 6, 10}};
    // The level picks the column, so one index means different things: 8 is the sofa at level 1,
    // the wardrobe at level 2 and the bed at level 3.
    const size_t l = static_cast<size_t>(level - 1);
    if (index == OBJECTS[0][l]) {
        OnPhotoBoothClicked();
    } else if (index == OBJECTS[1][l]) {
        OpenDialog(HouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    } else if (index == OBJECTS[2][l]) {
        LieOnBed();
    } else if (index == OBJECTS[3][l]) {
        SitOnSofa();
    } else if (index == OBJECTS[4][l]) {
        OpenDialog(HouseDialog::BabyInfo, std::make_unique<CBabyInfoDlg>());
    }
}

void CStateMyCohabitHouse::OnHouseStyleReply(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (!msg.IsBad() && result == 0) {
        OnHouseStyleChanged(msg);
    }
}

void CStateMyCohabitHouse::OnHouseStyleChanged(CMsg& /*msg*/) {
    if (m_scene == nullptr || g_pHouseRoomData == nullptr) {
        return;
    }
    // Wallpaper and decoration are read from the house data, not from the message, so that data
    // must be up to date before this is called.
    m_scene->SetWallpaper(g_pHouseRoomData->m_wallpaper);
    m_scene->SetHouseEffect(g_pHouseRoomData->m_decoration);
}

// --- leaving and the stage entry ----------------------------------------------------------------

// The leave tells the server and keeps the code in the state manager, where the next state reads
// it; the house goes once the server has answered.
void CStateMyCohabitHouse::RequestLeave(int32_t code) {
    // The code is kept here as well, for OnLeaveHouseReply to use if there is no state manager.
    m_leaveCode = code;
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = code;
    }
    SendHouseEmpty(MSG_HOUSE_LEAVE);
    if (UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
}

// The house is left at once: its leave reply finds the house leaving and changes nothing.
bool CStateMyCohabitHouse::LeaveForStarAgency() {
    SendHouseEmpty(MSG_HOUSE_LEAVE);
    if (UI() != nullptr) {
        UI()->FadeOut(HOUSE_FADE_MS);
    }
    m_nextState        = STATE_VEVIV_STAR;
    m_notifyBackground = 1;
    // Makes OnLeaveHouseReply return early, so the answer to the leave sent above cannot overwrite
    // the next state.
    m_leaving          = 1;
    return true;
}

void CStateMyCohabitHouse::OnLeaveHouseReply(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    // A refused leave keeps the resident in the house, and a second reply after the leave has
    // begun is ignored.
    if (msg.IsBad() || result != 0 || m_leaving != 0) {
        return;
    }
    const int32_t code = IState::States() != nullptr ? IState::States()->m_hallAction : m_leaveCode;
    int32_t       next = -1;
    bool          redirect = false;
    // Codes 12, 21, 22 and 25 go to the hall, 23 to the family and 24 to the web page. The last
    // two also set the redirect mark in the state manager.
    switch (code) {
        case 12:
        case 21:
        case 22:
        case 25:
            next = HOUSE_TO_HALL;
            break;
        case 23:
            next     = HOUSE_TO_FAMILY;
            redirect = true;
            break;
        case 24:
            next     = HOUSE_TO_WEB;
            redirect = true;
            if (g_pGameConfig != nullptr) {
                g_pGameConfig->m_webPageKind = 4;
            }
            break;
        default:
            // An unknown code returns before the fade and before m_leaving is set, so the house
            // simply stays open.
            MRV_LOG_INFO("the shared house's leave code %d leads nowhere", code);
            return;
    }
    for (const char* effect : {"tranwin11", "tranwin21"}) {
        hall::Reset(hall::FindEffect(effect));
    }
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 0, 0, 0);
        UI()->SetMessageString("");
        UI()->FadeOut(HOUSE_FADE_MS);
    }
    if (redirect && IState::States() != nullptr) {
        IState::States()->m_redirectToHall = 1;
    }
    m_nextState = next;
    m_leaving   = 1;
}

void CStateMyCohabitHouse::OnEnterRoomConfirm(int32_t button) {
    // Room 255 means that no invitation is waiting.
    if (button != 1 || m_inviteRoom == 255) {
        return;
    }
    CMsg msg(MSG_ROOM_JOIN);
    MsgWriteByte(msg, m_inviteRoom);
    msg << std::string();
    MsgWriteByte(msg, 1);
    SendHouse(msg);
    // The invitation is used up once the request is sent, so confirming again sends nothing.
    m_inviteRoom  = 255;
    m_inviteExtra = 0;
}

void CStateMyCohabitHouse::OnEnterRoomAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    if (result == 0) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(0, 0, 0, 0);
            UI()->FadeOut(HOUSE_FADE_MS);
        }
        m_nextState = HOUSE_TO_ROOM;
        m_leaving   = 1;
        return;
    }
    // The reason code follows only a result other than 0, so it is read after the success case has
    // returned.
    int32_t code = 0;
    msg.ReadData(&code, 4);
    if (msg.IsBad()) {
        return;
    }
    const char* text = nullptr;
    switch (code) {
        case -6:
            text = "至少需要10级才可进入该房间，请继续加油吧";
            break;
        case -4:
            text = "该舞台正在游戏中";
            break;
        case -3:
            text = "密码输入错误";
            break;
        case -2:
            text = "该舞台已满";
            break;
        case -1:
            text = "该舞台不存在";
            break;
        default:
            return;  // -5 and the others say nothing
    }
    hall::Box(1, text);
}
