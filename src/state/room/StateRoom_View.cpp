// The seat view: the overhead plate over every figure (name, level, title, own marker), the six
// play seats' plates with their closed, ready, pet and device marks, the buttons that depend on
// the seats, the note speed arrows and the title of a newly started background track.
//
// The one rule: the seat panel is redrawn whole from the room record after every seat, ready,
// master, team or mode change; nothing here keeps its own copy of a seat.

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundTables.h"
#include "sound/SysMusic.h"
#include "state/MusicTitle.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/FontMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t PLATE_FLIP_MS       = 5000;
// This is the length of the SPEEDS table as well as the wrap-around of the stepping. Raising it
// without adding a text there would leave a null entry, which RoomNoteSpeedText would turn into a
// std::string.
constexpr int32_t  NOTE_SPEED_COUNT    = 9;
// The level is a signed 16-bit field, so the unknown value has to be tested before the range
// comparisons. -1 is also below 190 and would otherwise print as "LV: -1".
constexpr int16_t  LEVEL_UNKNOWN       = -1;  // 0xFFFF on the wire
constexpr uint32_t SPECTATOR_NAME      = 0xFFFFEA74u;
constexpr uint32_t SPECTATOR_NAME_HIGH = 0xFFFF7600u;
constexpr uint32_t WORN_TITLE_COLOUR   = 0xFFFF7487u;
constexpr uint32_t WORN_TITLE_OUTLINE  = 0xFF6D001Au;
// These three kinds change what RefreshSeatPanel does: 7 leaves the player's own ready buttons
// alone, 8 keeps the room name button disabled and does not bring up the flower panel, and 5
// disables the song choice and the team buttons.
constexpr uint8_t  CHANNEL_KIND_NO_READY = 7;
constexpr uint8_t  CHANNEL_KIND_NO_NAME  = 8;
constexpr uint8_t  CHANNEL_KIND_NO_SONG  = 5;

// Indexed by a player's team byte through RoomTeamColour, which falls back to entry 0 for a byte
// of 8 or more.
constexpr uint32_t NAME_COLOURS[8] = {0xFFFFFECF, 0xFFFFA500, 0xFF4FE400, 0xFF53C8FF,
                                      0xFF505050, 0xFF5F3D00, 0xFF1F5A00, 0xFF004565};

// The built-in titles by band; a band's row 0 means "not shown" and says so.
struct TitleBand {
    // Both ends are inclusive, and a title's row is its byte minus first. The range may be wider
    // than the rows: the first band runs to 19 but has 12 rows, so bytes 12 to 19 show nothing.
    uint8_t                  first, last;
    uint32_t                 colour, outline;
    std::vector<const char*> rows;
};
// The order of the bands matters, because they share the bytes 120, 140 and 160 and the last match
// wins. Byte 120 is therefore row 0 of the 120 band, not row 20 of the 100 band, which would be
// past its end. Bytes 81 to 99 belong to no band.
const TitleBand TITLE_BANDS[] = {
    {0, 19, 0xFF9CF558, 0xFF000000,
     {"不显示", "新新人类", "小试牛刀", "初露锋芒", "出人头地", "光芒四射", "威风八面", "登峰造极",
      "超越极限", "绝世舞神", "鬼舞圣人", "真*鬼舞圣人"}},
    {20, 39, 0xFFFFC871, 0xFF000000,
     {"不显示", "宠物主人", "宠物伙伴", "宠物朋友", "宠物知音", "爱宠达人", "宠爱一生"}},
    {40, 59, 0xFF83F3E9, 0xFF000000,
     {"不显示", "小神降生", "精灵使者", "小天使", "大天使", "暗天使", "六翼天使", "大地之神",
      "天空之神", "火焰之神", "海洋之神", "月亮之神", "太阳之神", "天神宙斯"}},
    {60, 80, 0xFFFF88F5, 0xFF000000,
     {"不显示", "寻找知己", "有一点动心", "心心相映", "一吻定情", "情比金坚", "恋爱达人",
      "爱你一万年", "无敌魅影", "亡命鸳鸯", "月亮代表我的心", "情场杀手", "死了都要爱", "情圣"}},
    {100, 120, 0xFF98BAFF, 0xFF001E8C,
     {"不显示", "入门舞者", "初段舞者", "中段舞者", "专业舞者", "区级舞员", "市级舞员",
      "公开赛冠军", "全运会冠军", "亚运会冠军", "奥运会冠军", "国际巨星"}},
    {120, 140, 0xFFFF7487, 0xFF6D001A,
     {"不显示", "默默无闻", "崭露头角", "购物狂人", "潮流先锋", "大名鼎鼎", "名扬四海",
      "玛利沃巨星", "挥金似土", "腰缠万贯", "至尊富豪", "非诚勿扰", "天皇巨星", "齐天大圣",
      "玛利沃国王"}},
    {140, 160, 0xFFFF7487, 0xFF6D001A, {"不显示", "牛年吉祥", "红包大使", "财神降临"}},
    {160, 180, 0xFFFF7487, 0xFF6D001A, {"不显示", "人见人爱 ", "车见车载", "MVP情人"}},
};

// The nickname is a fixed array that may be filled to its last byte without a terminator, so the
// length is bounded by the array. The view points into the player's record and must not outlive
// it; its size counts bytes, not characters.
std::string_view Nickname(const CPlayerInfo& player) {
    return {player.nickname, strnlen(player.nickname, sizeof player.nickname)};
}

Ctl2D::CCtlLabel* MakeLabel(Ctl2D::CCtlWindow* parent, const DevRect& rect) {
    // The plate owns its children; the tree deletes them.
    auto* const label = new Ctl2D::CCtlLabel();
    label->Create(nullptr, &rect, parent);
    label->SetAlign(Ctl2D::TEXT_LEFT);
    return label;
}

// A picture of the room's folder in a plate's picture control; a missing one is logged and
// leaves the control empty.
void ShowPicture(Ctl2D::CCtlStatic* control, const char* picture, const char* folderName = "Room\\") {
    // Declared outside the try block so that the folder scope lasts until the function ends,
    // through the catch block as well.
    const CPicFolderScope folder(folderName);
    try {
        // A null picture is passed on as it is; ShowSeatItemBadges uses that to clear a badge
        // whose item has no picture.
        control->SetBackground(picture, nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the overhead picture %s cannot be shown: %s", picture, e.what());
        control->SetBackground(nullptr, nullptr);
    }
}

Ctl2D::CCtlStatic* MakePicture(Ctl2D::CCtlWindow* parent, const DevRect& rect, const char* picture) {
    auto* const control = new Ctl2D::CCtlStatic();
    control->Create(nullptr, &rect, parent);
    ShowPicture(control, picture);
    return control;
}

// The cast gives null both for a missing control and for one that is not a label, so a screen
// without this plate is passed over silently.
void SetPlateLabel(const std::string& name, std::string_view text) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(text);
    }
}

// Shows frame `index` of an animation in a control's background; false when there is no such
// frame.
bool ShowFrame(Ctl2D::CCtlEventSink* control, const std::vector<TexFrame>& frames, size_t index) {
    // A null control, a control of another type and an index past the end all give false and leave
    // the current frame alone. Callers may pass a negative number cast to size_t, since it becomes
    // huge and fails the same bound.
    auto* const picture = dynamic_cast<Ctl2D::CCtlStatic*>(control);
    if (picture == nullptr || index >= frames.size()) {
        return false;
    }
    // A control without a background has nothing to set the frame on, yet the result is still
    // true: false reports only a wrong control or a missing frame.
    if (Ctl2D::CEftAnimation* const animation = picture->GetBackground()) {
        animation->SetFrame(frames[index]);
    }
    return true;
}

}  // namespace

RoomLevelView RoomSeatLevelView(int16_t level, bool hidden) {
    RoomLevelView view;
    if (hidden || level == LEVEL_UNKNOWN) {
        view.text = "LV: ???";
    } else if (level >= 191 && level <= 195) {
        view.picture = level;
    } else if (level <= 190) {
        view.text = "LV: " + std::to_string(level);
    } else {
        view.text = "LV: S" + std::to_string(level - 195);
    }
    return view;
}

// Finds the band of a title byte and takes the row by its distance from the band's start. Byte 143
// lies only in the 140 band, so it gives row 3, "财神降临". Without a title the view goes back
// untouched, and ShowSeatTitle tests its text for null.
RoomTitleView RoomBuiltInTitle(uint8_t titleByte) {
    RoomTitleView view;
    if (titleByte == 0 || titleByte == 255) {
        return view;
    }
    // The bands overlap at their borders; the later band takes the byte.
    const TitleBand* band = nullptr;
    for (const TitleBand& b : TITLE_BANDS) {
        if (titleByte >= b.first && titleByte <= b.last) {
            band = &b;
        }
    }
    if (band == nullptr) {
        return view;
    }
    const size_t row = titleByte - band->first;
    if (row >= band->rows.size()) {
        return view;  // past the band's titles: nothing to show
    }
    // The text is a pointer to a literal in the table, so it stays valid, but it is still in the
    // source's encoding; ShowSeatTitle converts it with Gbk before showing it.
    view.text    = band->rows[row];
    view.colour  = band->colour;
    view.outline = band->outline;
    return view;
}

uint32_t RoomTeamColour(uint8_t team) {
    return team < std::size(NAME_COLOURS) ? NAME_COLOURS[team] : NAME_COLOURS[0];
}

// Moves one step round the ring of nine speeds. Stepping down adds 8 instead of subtracting 1,
// which keeps the left side of the modulo from going negative: 0 down gives 8, and 8 up gives 0.
// An index out of range is treated as 0 before the step.
uint8_t StepRoomNoteSpeed(uint8_t index, bool up) {
    const int32_t i = index < NOTE_SPEED_COUNT ? index : 0;
    return static_cast<uint8_t>((i + (up ? 1 : NOTE_SPEED_COUNT - 1)) % NOTE_SPEED_COUNT);
}

// The steps are not even, so the text cannot be computed from the index: 4 is "3.0" but 5 is "4.0"
// and 8 is "8.0". An index out of range gives an empty text.
std::string RoomNoteSpeedText(uint8_t index) {
    static constexpr const char* SPEEDS[NOTE_SPEED_COUNT] = {"1.0", "1.5", "2.0", "2.5", "3.0",
                                                             "4.0", "5.0", "6.0", "8.0"};
    return index < NOTE_SPEED_COUNT ? SPEEDS[index] : "";
}

// --- the overhead plates -----------------------------------------------------------------------

namespace {

// SetUpOverhead and ShowSeatTitle both ask here, so the marker, the achievements and the title
// agree on whether the family line is present. The family flag alone is not enough; an emblem of
// -1 counts as no family.
bool HasFamilyEmblem(const CPlayerInfo& player) {
    return player.hasFamily != 0 && player.familyEmblem != -1;
}

// A plate label as wide as its text and as tall as its font's line; hidden when empty, so the
// texts over a figure's head never run into each other. Returns the width.
float FitPlateLabel(Ctl2D::CCtlLabel& label) {
    label.Show(!label.GetText().empty());
    uint32_t font = label.GetFont();
    // After a change of height or weight the stored font handle may not match the attributes yet,
    // so the font is looked up from them. Measuring with the old one would give a width for the
    // wrong font.
    if (label.IsFontDirty() && g_pFontMgr != nullptr) {
        font = g_pFontMgr->GetFont(label.GetFontName(), 0, label.GetFontHeight(),
                                   label.GetFontWeight(), label.IsItalic() ? 1 : 0);
    }
    // The 4 is spare room beside the text. A hidden, empty label returns its width too, so it
    // still takes part in the centring in LayOutOverhead.
    const int32_t width = Ctl2D::MeasureText(font, label.GetText()) + 4;
    label.m_sizeRect    = {0, 0, width, label.GetFontHeight() + 6};
    return static_cast<float>(width);
}

}  // namespace

// Builds one plate for each seat, watchers' seats included, and hides it until SetUpOverhead fills
// it. Without a screen layer nothing is created, and the methods that use the plates test the
// panel for null.
void CStateRoom::CreateOverheads() {
    Ctl2D::CCtlWindow* const root =
        UI() != nullptr ? UI()->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    if (root == nullptr) {
        return;
    }
    for (SeatOverhead& o : m_overheads) {
        o.panel = std::make_unique<Ctl2D::CCtlStatic>();
        // The panel hangs under the layer's root but belongs to the unique_ptr in m_overheads. The
        // mark keeps the control tree from deleting it as well; its children have no such mark and
        // go with the tree.
        o.panel->SetOwnedElsewhere(true);
        // The panel is only a one-pixel anchor point. The children are placed by offsets around
        // it, which is why many of their coordinates are negative.
        const DevRect whole{0, 0, 1, 1};
        o.panel->Create(nullptr, &whole, root);
        o.name  = MakeLabel(o.panel.get(), {-60, 0, 60, 16});
        o.level = MakeLabel(o.panel.get(), {0, 0, 60, 16});
        o.title  = MakeLabel(o.panel.get(), {-43, -64, 157, -48});
        o.family = MakeLabel(o.panel.get(), {0, -24, 160, -8});
        o.emblem    = MakePicture(o.panel.get(), {0, 0, 16, 16}, "empty.an");
        o.levelPic  = MakePicture(o.panel.get(), {0, 0, 40, 16}, "empty.an");
        o.ownMarker = MakePicture(o.panel.get(), {-8, -65, 8, -53}, "own.an");
        o.ownMarker->Show(false);
        for (Ctl2D::CCtlStatic*& head : o.heads) {
            head = MakePicture(o.panel.get(), {0, 0, 24, 24}, "empty.an");
        }
        o.panel->Show(false);
    }
    // Has to come after the loop, because the overlays, honour views and arrows are hung on the
    // panels made there.
    CreateOverlayGroups();
}

namespace {

// One group of a seat's code-made overlays: its kind, place and count, and a text's font.
enum class OverlayKind { Label, Picture, Avatar };
struct OverlayGroup {
    OverlayKind kind;
    DevRect     rect;
    int32_t     count;  // side by side, 25 apart
    int32_t     fontHeight;
    int32_t     fontWeight;
    uint32_t    colour;
};
constexpr uint32_t OVERLAY_TEXT  = 0xff2b2b2b;
constexpr uint32_t OVERLAY_SIDE  = 0xff580014;
constexpr int32_t  OVERLAY_STEP  = 25;
// The order of the rows fixes each overlay's index in a seat's list, 21 entries in all: 0 is the
// name text, 1 the wide picture, 2 to 7 the icon row, 8 the line text, 9 the level text, 14 to 17
// the four marks and 20 the avatar picture. Inserting a row or changing a count shifts the index
// of everything after it.
constexpr OverlayGroup OVERLAY_GROUPS[] = {
    {OverlayKind::Label, {-60, -35, 40, 15}, 1, 14, 700, OVERLAY_TEXT},    // name text
    {OverlayKind::Picture, {-107, -101, 107, 10}, 1, 0, 0, 0},             // wide picture
    {OverlayKind::Picture, {-35, -70, -10, -45}, 6, 0, 0, 0},              // icon row
    {OverlayKind::Label, {-40, -70, 80, -45}, 1, 14, 400, OVERLAY_TEXT},   // line text
    {OverlayKind::Label, {-70, -35, 100, 15}, 1, 14, 700, OVERLAY_TEXT},   // level text
    {OverlayKind::Picture, {-70, -35, -45, -10}, 1, 0, 0, 0},              // small picture
    {OverlayKind::Picture, {-42, -42, 22, 22}, 1, 0, 0, 0},                // circle badge
    {OverlayKind::Picture, {-20, -42, 0, -22}, 1, 0, 0, 0},                // top badge
    {OverlayKind::Label, {8, -37, 28, -17}, 1, 14, 700, OVERLAY_TEXT},     // number text
    {OverlayKind::Picture, {-50, -57, -24, -31}, 4, 0, 0, 0},              // four marks
    {OverlayKind::Picture, {50, -40, 120, 20}, 1, 0, 0, 0},                // side picture
    {OverlayKind::Label, {86, -45, 166, -5}, 1, 14, 700, OVERLAY_SIDE},    // side text
    {OverlayKind::Avatar, {-76, -47, -20, -17}, 1, 0, 0, 0},               // avatar picture
};
constexpr DevRect PORTRAIT_BADGE_RECT{-15, -15, 30, 30};

// Moves a rectangle sideways and keeps its size. The icon row starts at -35 to -10, so with a step
// of 25 its sixth icon lies at 90 to 115, each touching the next.
DevRect Shifted(const DevRect& rect, int32_t dx) {
    return {rect.left + dx, rect.top, rect.right + dx, rect.bottom};
}

}  // namespace

// Over every seat, watchers' too: a hidden anchor with the empty overlays the seat handlers
// fill, the seven honour views in a row and the selection arrow, all hidden until a handler
// shows them; a play seat's portrait gets its badge.
void CStateRoom::CreateOverlayGroups() {
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        // Clearing drops only the pointers, since the controls belong to the plates' trees. A seat
        // without a panel is left with an empty list and a null anchor, which the loops below
        // skip.
        m_seatOverlays[seat].clear();
        m_overlayAnchors[seat] = nullptr;
        Ctl2D::CCtlStatic* const panel = m_overheads[seat].panel.get();
        if (panel == nullptr) {
            continue;
        }
        auto* const anchor = new Ctl2D::CCtlStatic();  // the plate's tree owns it
        const DevRect anchorRect{-70, -35, 30, 15};
        anchor->Create(nullptr, &anchorRect, panel);
        anchor->Show(false);
        m_overlayAnchors[seat] = anchor;
    }
    // Group by group, seat by seat, as the handlers expect them in the lists.
    for (const OverlayGroup& group : OVERLAY_GROUPS) {
        for (int32_t seat = 0; seat < SEATS; ++seat) {
            Ctl2D::CCtlStatic* const anchor = m_overlayAnchors[seat];
            if (anchor == nullptr) {
                continue;
            }
            for (int32_t k = 0; k < group.count; ++k) {
                const DevRect rect = Shifted(group.rect, k * OVERLAY_STEP);
                Ctl2D::CCtlWindow* made = nullptr;
                if (group.kind == OverlayKind::Avatar) {
                    auto* const avatar = new Ctl2D::CCtlAvtShow();
                    avatar->Create(nullptr, &rect, anchor);
                    made = avatar;
                } else if (group.kind == OverlayKind::Label) {
                    auto* const label = MakeLabel(anchor, rect);
                    label->SetFontHeight(group.fontHeight);
                    label->SetFontWeight(group.fontWeight);
                    label->SetTextColour(group.colour);
                    made = label;
                } else {
                    made = MakePicture(anchor, rect, "empty.an");
                }
                m_seatOverlays[seat].push_back(made);
            }
        }
    }
    // Reset first, so that a seat whose portrait view is not found below has a null badge rather
    // than an old pointer.
    m_portraitBadges = {};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        auto* const view =
            dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find(hall::Named("AvatarView%d", seat + 1)));
        if (view != nullptr) {
            // Hidden with the rest until the portraits are drawn.
            m_portraitBadges[seat] = MakeLabel(view, PORTRAIT_BADGE_RECT);
            m_portraitBadges[seat]->Show(false);
        }
    }
    // The places run from the middle outwards, alternating left and right in steps of 36, so the
    // first few views shown stay close to centred over the head. The first starts at -16 and is 32
    // wide, which puts it exactly in the middle; the next two stand at -52 and 20.
    constexpr float HONOUR_X[ROOM_HONOUR_VIEWS] = {-16.0f, -52.0f,  20.0f, -88.0f,
                                                   56.0f,  -124.0f, 92.0f};
    constexpr float HONOUR_Y                    = -95.0f;
    const DevRect   honourRect{-100, -82, -68, -48};
    const DevRect   arrowRect{-10, -65, 10, -45};
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        Ctl2D::CCtlStatic* const panel = m_overheads[seat].panel.get();
        if (panel == nullptr) {
            continue;
        }
        for (int32_t k = 0; k < ROOM_HONOUR_VIEWS; ++k) {
            auto* const view = new Ctl2D::CCtlAvtShow();  // the plate's tree owns it
            view->Create(nullptr, &honourRect, panel);
            // All seven views are created with the same rectangle; these coordinates are what
            // spreads them into a row.
            view->m_x = HONOUR_X[k];
            view->m_y = HONOUR_Y;
            view->Show(false);
            m_honourAvatars[seat][k] = view;
        }
    }
    // The arrows' picture is the arrow folder's, which the play screen shares and leaves loaded
    // for the room; the folder in use comes back after them.
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics("Arrow\\");
        } catch (const CMrvException& e) {
            // A failed load is only logged. The arrows are still created below, so GetSeatArrow
            // has a control to return even when there is no picture for it.
            MRV_LOG_WARNING("the seats' arrows have no pictures: %s", e.what());
        }
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        Ctl2D::CCtlStatic* const panel = m_overheads[seat].panel.get();
        if (panel == nullptr) {
            continue;
        }
        auto* const arrow = new Ctl2D::CCtlStatic();
        arrow->Create(nullptr, &arrowRect, panel);
        ShowPicture(arrow, "arrow.an", "Arrow\\");
        arrow->Show(false);
        m_seatArrows[seat] = arrow;
    }
}

void CStateRoom::CreatePortraits() {
    // The array starts zeroed, and a seat whose view is missing or is not a picture control puts
    // null in its place, so the index always equals the seat number.
    CSeatPortraits::Views views{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        views[seat] =
            dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(hall::Named("AvatarView%d", seat + 1)));
    }
    m_portraits.Create(views);
}

void CStateRoom::RenderPortraits() {
    // The models are gathered afresh on each call instead of being kept, because a seat's figure
    // may change between frames. An empty seat passes null.
    CSeatPortraits::Models models{};
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        models[seat] = m_seatAvatars[seat] != nullptr ? m_seatAvatars[seat]->GetModel() : nullptr;
    }
    m_portraits.Render(models);
}

Ctl2D::CCtlAvtShow* CStateRoom::GetHonourAvatar(int32_t seat, int32_t index) const {
    return IsSeat(seat) && index >= 0 && index < ROOM_HONOUR_VIEWS ? m_honourAvatars[seat][index]
                                                                   : nullptr;
}

Ctl2D::CCtlStatic* CStateRoom::GetSeatArrow(int32_t seat) const {
    return IsSeat(seat) ? m_seatArrows[seat] : nullptr;
}

const std::vector<Ctl2D::CCtlWindow*>& CStateRoom::GetSeatOverlays(int32_t seat) const {
    // The method returns a reference, so an invalid seat needs an object that outlives the call;
    // one shared empty list serves them all.
    static const std::vector<Ctl2D::CCtlWindow*> none;
    return IsSeat(seat) ? m_seatOverlays[seat] : none;
}

Ctl2D::CCtlStatic* CStateRoom::GetSeatOverlayAnchor(int32_t seat) const {
    return IsSeat(seat) ? m_overlayAnchors[seat] : nullptr;
}

Ctl2D::CCtlLabel* CStateRoom::GetPortraitBadge(int32_t seat) const {
    // Checked against the play seats rather than with IsSeat, because the watchers' seats have no
    // portrait and no badge.
    return seat >= 0 && seat < PLAY_SEATS ? m_portraitBadges[seat] : nullptr;
}

const Ctl2D::CCtlStatic* CStateRoom::GetOverheadPanel(int32_t seat) const {
    return IsSeat(seat) ? m_overheads[seat].panel.get() : nullptr;
}

const Ctl2D::CCtlStatic* CStateRoom::GetItemShowView(int32_t seat) const {
    return IsSeat(seat) ? m_itemShows[seat].view.get() : nullptr;
}

Ctl2D::CCtlLabel* CStateRoom::GetOverheadLabel(int32_t seat, int32_t which) const {
    if (!IsSeat(seat)) {
        return nullptr;
    }
    const SeatOverhead& o = m_overheads[seat];
    switch (which) {
        case 0: return o.name;
        case 1: return o.level;
        case 2: return o.title;
        case 3: return o.family;
        default: return nullptr;
    }
}

Ctl2D::CCtlStatic* CStateRoom::GetOwnMarker(int32_t seat) const {
    return IsSeat(seat) ? m_overheads[seat].ownMarker : nullptr;
}

// Hides only the panel and leaves its contents as they are; SetUpOverhead writes them again before
// the plate is next used.
void CStateRoom::HideOverhead(int32_t seat) {
    if (IsSeat(seat) && m_overheads[seat].panel != nullptr) {
        m_overheads[seat].panel->Show(false);
    }
}

// Fills a seat's plate from the player's record. The order counts: the name is placed first
// because ShowSeatLevel works from its position, and the final layout comes last because the fonts
// and texts set on the way change the widths. The seat is used as an index before any check, so
// callers must pass a valid one.
void CStateRoom::SetUpOverhead(int32_t seat) {
    SeatOverhead& o                 = m_overheads[seat];
    CRoomAvatar* const       avatar = GetSeatAvatar(seat);
    const CPlayerInfo* const player = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
    // Returning here leaves the plate as it stands. RefreshSeatPanel hides the plate itself when a
    // seat has no avatar.
    if (o.panel == nullptr || avatar == nullptr || player == nullptr) {
        return;
    }
    // Only a figure's head carries the plate; without a model it would sit in the corner.
    o.panel->Show(avatar->GetModel() != nullptr);
    // The avatar gets a bare pointer; m_overheads stays the owner of the panel.
    avatar->SetSeatLabel(o.panel.get());
    const std::string_view name = Nickname(*player);
    const float            len  = static_cast<float>(name.size());
    o.name->SetText(name);
    // A first estimate at about four pixels a byte. A name of 10 bytes starts at -20 and the level
    // at 20, and ShowSeatLevel derives the level picture's place from these values. LayOutOverhead
    // later replaces both x values with measured ones, but the y value stays.
    o.name->m_x = -2.0f * len;
    o.name->m_y = -20.0f;
    o.level->m_x = o.name->m_x + 4.0f * len;
    o.level->m_y = o.name->m_y;
    ShowSeatLevel(*player, seat);
    ShowSeatTitle(*player, seat);
    if (seat < PLAY_SEATS) {
        for (Ctl2D::CCtlLabel* const label : {o.name, o.level}) {
            label->SetFontHeight(14);
            label->SetFontWeight(700);
            label->SetTextColour(RoomTeamColour(player->teamByte));
        }
    } else {
        // 196 is where the S levels begin. Such a watcher's name gets its own colour, while the
        // level text keeps the ordinary watcher's colour.
        const bool high = player->level != LEVEL_UNKNOWN && player->level >= 196;
        for (Ctl2D::CCtlLabel* const label : {o.name, o.level}) {
            label->SetFontHeight(12);
            label->SetFontWeight(400);
        }
        o.name->SetTextColour(high ? SPECTATOR_NAME_HIGH : SPECTATOR_NAME);
        o.level->SetTextColour(SPECTATOR_NAME);
    }
    // A family adds its name and emblem over the name, and the marker goes above them.
    std::vector<TexFrame> emblems;
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack uiPack("Datas\\UI.bin");  // the plates refresh long after the load
        g_pUIPicMgr->GetAnimList("Emblem\\Emblem_Small.an", &emblems);
    }
    if (HasFamilyEmblem(*player)) {
        const std::string_view family(player->familyName,
                                      strnlen(player->familyName, sizeof player->familyName));
        const float familyLen = static_cast<float>(family.size());
        o.ownMarker->m_y      = -110.0f;
        o.family->SetText(family);
        // This x and the emblem's below are provisional, since LayOutOverhead computes both again
        // from the measured width. The y values set here are the ones that last.
        o.family->m_x = -2.0f * familyLen;
        o.family->m_y = -44.0f;
        o.family->Show(true);
        // An emblem number beyond the list is logged, and the control keeps the frame it had.
        if (!ShowFrame(o.emblem, emblems, static_cast<size_t>(player->familyEmblem))) {
            MRV_LOG_WARNING("seat %d: family emblem %d has no picture", seat, player->familyEmblem);
        }
        o.emblem->m_x = o.family->m_x - 4.0f * familyLen - 20.0f;
        o.emblem->m_y = o.family->m_y - 3.0f;
    } else {
        o.ownMarker->m_y = -65.0f;
        o.family->SetText("");
        // Without a family the emblem control is not hidden but switched to the last frame of the
        // list. The test for an empty list must come first, because size() - 1 would wrap round.
        if (!emblems.empty()) {
            ShowFrame(o.emblem, emblems, emblems.size() - 1);
        }
    }
    o.ownMarker->Show(g_pRoomData != nullptr && seat == g_pRoomData->m_ownSeat);
    // The achievements stand over a family's name, or where it would be.
    for (Ctl2D::CCtlStatic* const head : o.heads) {
        head->m_y = HasFamilyEmblem(*player) ? -70.0f : -45.0f;
    }
    ShowSeatShownItems(*player, seat);
    ShowSeatHeadEffects(*player, seat);
    // ShowSeatLevel and ShowSeatTitle lay the plate out too, but they ran before the name and
    // level fonts and the family text were set, so their result may be out of date by now.
    LayOutOverhead(seat);
}

void CStateRoom::LayOutOverhead(int32_t seat) {
    SeatOverhead& o = m_overheads[seat];
    if (o.panel == nullptr) {
        return;
    }
    // The name and the level share the bottom line, centred over the head; the family and
    // the title are centred above them.
    constexpr float GAP   = 6.0f;
    // FitPlateLabel does more than measure: it also resizes the label and hides it when empty.
    // Every text of the plate therefore has to pass through it here.
    const float     name  = FitPlateLabel(*o.name);
    const float     level = FitPlateLabel(*o.level);
    // The two widths and the gap are centred as one block. With a name of 60 and a level of 40 the
    // total is 106, so the name starts at -53, the level at 13, and the line ends at 53.
    o.name->m_x           = -0.5f * (name + GAP + level);
    o.level->m_x          = o.name->m_x + name + GAP;
    o.level->m_y          = o.name->m_y;
    o.title->m_x          = -0.5f * FitPlateLabel(*o.title);
    o.family->m_x         = -0.5f * FitPlateLabel(*o.family);
    // The emblem is 16 wide, so starting 20 to the left leaves a gap of 4 before the family's
    // name.
    o.emblem->m_x         = o.family->m_x - 20.0f;
}

void CStateRoom::ShowSeatLevel(const CPlayerInfo& player, int32_t seat) {
    if (!IsSeat(seat) || m_overheads[seat].panel == nullptr) {
        return;
    }
    SeatOverhead& o = m_overheads[seat];
    // Emptied first, because only levels 191 to 195 bring a picture of their own; otherwise the
    // picture of the seat's previous player would stay.
    ShowPicture(o.levelPic, "empty.an");
    const RoomLevelView view = RoomSeatLevelView(player.level, player.levelHiddenValue != 0);
    o.level->SetText(view.text);
    if (player.level == LEVEL_UNKNOWN) {
        return;  // the picture stays where it was
    }
    const float len = static_cast<float>(Nickname(player).size());
    // Uses the name's position as it is on entry. After SetUpOverhead's estimate for a name of 10
    // bytes, this is -20 + 40 + 50 = 70.
    o.levelPic->m_x = o.name->m_x + 4.0f * len + 50.0f;
    o.levelPic->m_y = o.name->m_y + 20.0f;
    if (view.picture != 0) {
        const std::string name = "level_pic" + std::to_string(view.picture) + ".an";
        ShowPicture(o.levelPic, name.c_str());
    }
    LayOutOverhead(seat);
}

void CStateRoom::ShowSeatTitle(const CPlayerInfo& player, int32_t seat) {
    if (!IsSeat(seat) || m_overheads[seat].panel == nullptr) {
        return;
    }
    Ctl2D::CCtlLabel& title = *m_overheads[seat].title;
    if (player.titleHidden != 0) {
        title.SetText("");
        return;
    }
    std::string    text;
    RoomTitleView  view = RoomBuiltInTitle(player.titleByte);
    if (view.text != nullptr) {
        text = Gbk(view.text);
    }
    // Title bytes 0 and 255 mean no title at all, so even a worn honour title is not looked up for
    // them. For other bytes a worn one replaces the text, including when the byte had no built-in
    // title.
    if (player.titleByte != 0 && player.titleByte != 255) {
        // Honour titles from 180 up replace the built-in one when the player wears one.
        const CHonourTitle honour(&player, 0x7FFFFFFF);
        if (const HonourTitleRow* const worn = honour.GetWornTitle()) {
            text        = worn->title;
            view.colour = WORN_TITLE_COLOUR;
        }
    }
    title.SetText(text);
    title.SetTextColour(view.colour);
    title.SetFontHeight(14);
    title.m_x = -2.0f * (static_cast<float>(text.size()) + 20.0f);
    if (!HasFamilyEmblem(player)) {
        title.m_y = -44.0f;  // with a family it stays above the family's name
    }
    LayOutOverhead(seat);
}

// --- the play seats' plates and the panel ------------------------------------------------------

void CStateRoom::ShowSeatNamePlate(int32_t seat, bool closed) {
    if (g_pRoomData == nullptr || seat < 0 || seat >= PLAY_SEATS) {
        return;
    }
    const std::string n      = std::to_string(seat);
    const bool        player = g_pRoomData->GetSeatPlayer(seat) != nullptr;
    hall::Show("close" + n, closed);
    hall::Show("AvatarName" + n, player && m_plateToggle == 0);
    for (const char* stem : {"AvatarAngelValue", "AvatarAngelXin", "AvatarAngel"}) {
        hall::Show(stem + n, player && m_plateToggle != 0);
    }
}

void CStateRoom::RefreshSeatPlates() {
    if (g_pRoomData == nullptr) {
        return;
    }
    // Without a picture manager the list stays empty, and each occupied seat then logs its missing
    // team plate below.
    std::vector<TexFrame> teamFrames;
    if (g_pUIPicMgr != nullptr) {
        const CScopedPack uiPack("Datas\\UI.bin");  // the plates refresh long after the load
        g_pUIPicMgr->GetAnimList("Room\\Team.an", &teamFrames);
    }
    for (int32_t k = 0; k < PLAY_SEATS; ++k) {
        const std::string        n      = std::to_string(k);
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(k);
        const std::string_view   name   = player != nullptr ? Nickname(*player) : std::string_view{};
        // Both plates get the name, whichever is visible, so flipping them needs no new text. An
        // empty seat gets an empty text, which wipes the name of the player who left.
        SetPlateLabel("AvatarNameLabel" + n, name);
        SetPlateLabel("AvatarAngelLabel" + n, name);
        hall::Show("master" + n, false);
        if (player == nullptr) {
            continue;  // the team frame stays as it was
        }
        for (const char* stem : {"AvatarName", "AvatarAngel"}) {
            if (!ShowFrame(hall::Find(stem + n), teamFrames, player->teamByte)) {
                MRV_LOG_WARNING("seat %d: team %u has no plate", k, player->teamByte);
            }
        }
    }
}

void CStateRoom::ShowSeatItemBadges() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t k = 0; k < PLAY_SEATS; ++k) {
        auto* const badge = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("AvatarDatoutie" + std::to_string(k + 1)));
        if (badge == nullptr) {
            continue;
        }
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(k);
        if (player == nullptr || player->photoStickerCode == ITEM_CODE_EMPTY) {
            badge->Show(false);
            continue;
        }
        const std::string& picture = FindDressInfo(player->photoStickerCode).pictureName;
        // An item without a picture name passes null, which empties the badge. Without this the
        // badge, shown on the next line, would still carry the previous item.
        ShowPicture(badge, picture.empty() ? nullptr : picture.c_str(), "Item2D_Pack\\");
        badge->Show(true);
    }
}

// Works in layers, each overriding the ones before: the seats and the master first, then the
// watcher's limits, the team and channel rules, and the partner channel last. Moving a block up
// would let an earlier rule switch its buttons back on.
void CStateRoom::RefreshSeatPanel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData&         room      = *g_pRoomData;
    // The own seat may hold a value that is no seat at all. hasOwn is then false, and neither the
    // player's nor the watcher's branch applies.
    const uint8_t            own       = room.m_ownSeat;
    const bool               hasOwn    = IsSeat(own);
    const bool               playing   = own < PLAY_SEATS;
    const CPlayerInfo* const ownPlayer = OwnPlayer();
    const bool               master    = hasOwn && own == room.m_masterSeat;
    const bool readyNotMaster = ownPlayer != nullptr && ownPlayer->readyByte != 0 && !master;

    // The item panel of the item modes.
    hall::Show("winItem", false);
    hall::Enable("winItem", false);
    // Mode 5 needs only play style 0, while mode 11 also needs the other mode fields at zero. The
    // same mode number picks the background below, so just one of the two is visible.
    const bool itemMode = (room.m_playStyle == 0 && room.m_teamMode == 5) ||
                          (room.m_teamMode == 11 && room.m_teamMode4 == 0 && room.m_roomKind == 0 &&
                           room.m_modeFlag7522 == 0);
    if (itemMode && hasOwn && (readyNotMaster || playing)) {
        hall::Show("winItem", true);
        hall::Enable("winItem", true);
        hall::Show("ItemBG", room.m_teamMode == 5);
        hall::Show("ziyouBG", room.m_teamMode == 11);
    }

    // The flower panel of the flower event.
    const bool flowerMode =
        (room.m_playStyle == 0 && (room.m_teamMode == 0 || room.m_teamMode == 11) &&
         room.m_teamMode4 == 0 && room.m_roomKind == 0 && room.m_modeFlag7522 == 0) ||
        room.m_teamMode == 2;
    if (g_pGameConfig != nullptr && g_pGameConfig->m_flowerEventValue == 3 && flowerMode) {
        if (!hasOwn) {
            hall::Show("AngleFlowerPanel", false);
            hall::Enable("AngleFlowerPanel", false);
        } else if (readyNotMaster) {
            // A ready player who is not the master keeps the panel as visible as it was and only
            // loses the use of it.
            hall::Enable("AngleFlowerPanel", false);
        } else if (!playing) {
            hall::Show("AngleFlowerPanel", false);
        } else if (room.m_channelKind != CHANNEL_KIND_NO_NAME) {
            hall::Show("AngleFlowerPanel", true);
            hall::Enable("AngleFlowerPanel", true);
        }
    }

    // In this kind of room only the item and flower panels above are updated; the seat plates,
    // buttons and overheads below are left untouched by this method.
    if (room.m_roomKind == ROOM_KIND_TEAM_NINE) {
        return;
    }
    hall::Show("look", playing);
    hall::Show("play", hasOwn && !playing);
    for (int32_t k = 0; k < PLAY_SEATS; ++k) {
        ShowSeatNamePlate(k, room.GetSeatState(k) == SEAT_CLOSED);
    }

    int32_t taken = 0;
    for (int32_t k = 0; k < PLAY_SEATS; ++k) {
        const std::string        n      = std::to_string(k);
        const CPlayerInfo* const player = room.GetSeatPlayer(k);
        // All three marks go off first and come back only for an occupied seat, so nothing of a
        // departed player remains.
        hall::Show("paduser" + n, false);
        hall::Show("havepet" + n, false);
        hall::Show("charready" + n, false);
        // A record in a seat is not enough: its location must be this room's number. Otherwise the
        // seat gets no marks and is not counted as taken.
        const bool inRoom = player != nullptr && player->locationByte == room.m_roomNumber;
        if (k == own && inRoom && room.m_channelKind != CHANNEL_KIND_NO_READY) {
            const bool ready = player->readyByte != 0;
            hall::Show("ready", !ready);
            hall::Enable("ready", !ready);
            hall::Show("cancel_ready", ready);
            hall::Enable("cancel_ready", ready);
        }
        if (room.GetSeatState(k) == SEAT_OCCUPIED && inRoom) {
            hall::Show("charready" + n, player->readyByte != 0);
            hall::Show("havepet" + n, player->GetCarriedPet() != nullptr);
            hall::Show("paduser" + n, player->inputDevice == 0);
            ++taken;
        }
    }
    bool watched = false;
    for (int32_t k = PLAY_SEATS; k < SEATS; ++k) {
        // For a watcher's seat the record alone counts, with no check of state or location.
        watched = watched || room.GetSeatPlayer(k) != nullptr;
    }
    // With no player counted and no watcher's record, the whole screen is disabled until a later
    // refresh finds somebody.
    if (taken > 0 || watched) {
        hall::EnableScreen(true);
        if (master) {
            hall::Show("start", true);
            hall::Enable("start", true);
            // The master starts the game instead of getting ready, so this undoes what the seat
            // loop has just set for the master's own seat.
            for (const char* name : {"ready", "cancel_ready"}) {
                hall::Show(name, false);
                hall::Enable(name, false);
            }
            hall::Enable("songselect", true);
            hall::Enable("changeroomname", room.m_channelKind != CHANNEL_KIND_NO_NAME);
        } else {
            hall::Show("start", false);
            hall::Enable("songselect", false);
            hall::Enable("changeroomname", false);
        }
        hall::Enable("songpre", room.m_playStyle != 3);
        hall::Enable("songnext", room.m_playStyle != 3);
    } else {
        hall::EnableScreen(false);
    }
    if (playing) {
        hall::Enable("look", true);
    } else if (hasOwn) {
        // A watcher may ask to play while fewer than PLAY_SEATS players are counted. The lines
        // after this take away what the block above may have granted, so a master who is watching
        // cannot choose the song or rename the room. The cancel button is shown but disabled.
        hall::Enable("play", taken < PLAY_SEATS);
        hall::Enable("songpre", false);
        hall::Enable("songnext", false);
        hall::Show("ready", false);
        hall::Show("cancel_ready", true);
        hall::Enable("cancel_ready", false);
        hall::Enable("songselect", false);
        hall::Enable("changeroomname", false);
    }
    // In these modes nobody may pick a team; otherwise only a player in a play seat may, never a
    // watcher.
    const bool teamsFixed = room.m_teamMode4 == 1 || room.m_teamMode == 11;
    for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        hall::Enable(team, !teamsFixed && playing);
        if (room.m_channelKind == CHANNEL_KIND_NO_SONG) {
            hall::Enable(team, false);
        }
    }
    if (room.m_channelKind == CHANNEL_KIND_NO_SONG) {
        hall::Enable("songselect", false);
    }
    RefreshSeatPlates();
    ShowSeatItemBadges();
    RefreshCheerband();
    // Comes after all the button rules above, because each of them may have shown or enabled one
    // of these controls.
    if (m_partnerChannel != 0) {
        hall::Enable("songselect", false);
        hall::Enable("changeroomname", false);
        for (const char* name : {"ready", "start", "look", "play"}) {
            hall::Show(name, false);
        }
        for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            hall::Enable(team, false);
        }
    }
    // The overhead plates follow the seats.
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (GetSeatAvatar(seat) == nullptr) {
            HideOverhead(seat);
        } else {
            SetUpOverhead(seat);
        }
    }
}

void CStateRoom::FlipNamePlates() {
    const uint32_t now = Now();
    // The unsigned difference stays right when the millisecond counter wraps. With a last flip at
    // 0xFFFFF000 and now at 1000 it is 5096, so the plates flip; at exactly 5000 they do not yet.
    if (now - m_plateToggleTime <= PLATE_FLIP_MS) {  // more than five seconds
        return;
    }
    m_plateToggleTime = now;
    m_plateToggle     = m_plateToggle != 0 ? 0 : 1;
    ShowSeatInfo();
}

void CStateRoom::OnNoteSpeedButton(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // Any sender other than "songnext" steps down, a null one included. The null test is needed
    // because Find may also return null, and the two would then compare equal.
    const bool up = sender != nullptr && sender == hall::Find("songnext");
    g_pRoomData->m_noteSpeedIndex = StepRoomNoteSpeed(g_pRoomData->m_noteSpeedIndex, up);
    ShowSongInfo();
}

// The leading :: in the body is required: inside the class the plain name finds this member, not
// the free function that takes the track and the time.
void CStateRoom::UpdateMusicTitle() {
    ::UpdateMusicTitle(m_shownTrack, Now());
}
