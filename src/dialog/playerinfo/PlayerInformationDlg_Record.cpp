// The viewed player's record (2038) and the avatar views. The first reply is the viewed player's;
// when it names a partner the panel asks for the partner's record (2037) and shows the two
// together once that second reply arrives. Every reply is read whole into a scratch record
// first: a short one changes nothing, and a reply for any third name is ignored.

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/pet/PetSkillTexts.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/TitleTables.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

constexpr const char* AVATAR_PACK = "Datas\\Avatar.bin";
constexpr const char* PET_PACK    = "Datas\\PetAvatar.bin";
constexpr const char* BABY_PACK   = "Datas\\Baby\\BabyAvatar.bin";

// The couple motions go by the viewed player's gender: 1 takes 136 and 0 takes 137. The pair
// motion is for a partner who is not the lover, whatever the genders.
constexpr int32_t MOTION_ALONE         = 3;
constexpr int32_t MOTION_COUPLE_MALE   = 136;
constexpr int32_t MOTION_COUPLE_FEMALE = 137;
constexpr int32_t MOTION_PAIR          = 80;
constexpr uint8_t VIEW_ALONE           = 2;
constexpr uint8_t VIEW_PET             = 5;
// Enlarges the companion when it is shown beside a single avatar; ReadPartnerRecord puts the scale
// back to 1 if the partner has a shown pet.
constexpr float   PET_SCALE            = 4.3f;
constexpr int32_t LEVEL_PETS_FROM      = 1000122;  // pet kinds whose form byte picks a look

constexpr uint32_t TOP_LEVEL_NAME_COLOUR = 0xffff7600;
constexpr int16_t  TOP_LEVEL_FROM        = 196;

// The title byte's tables: the bytes each covers, the byte of its entry 0, its text colour and
// outline.
struct TitleRange {
    // An entry's index in its table is the title byte less base. Most ranges begin one past their
    // base, so entry 0 is not reached there; the last two begin at the base itself and do use
    // entry 0. Bytes that no range covers, such as 20 or 90, pick no table title.
    int       first, last, base;
    TitleKind kind;
    uint32_t  colour, outline;
};
constexpr TitleRange TITLE_RANGES[] = {
    {1, 19, 0, TitleKind::Level, 0xff9cf558, 0xff000000},
    {21, 39, 20, TitleKind::Pet, 0xffffc871, 0xff000000},
    {41, 59, 40, TitleKind::Angel, 0xff83f3e9, 0xff000000},
    {61, 79, 60, TitleKind::Love, 0xffff88f5, 0xff000000},
    {101, 119, 100, TitleKind::Dancer, 0xff98baff, 0xff001e8c},
    {121, 139, 120, TitleKind::Fame, 0xffff7487, 0xff6d001a},
    {140, 160, 140, TitleKind::NewYear, 0xffff7487, 0xff6d001a},
    {160, 180, 160, TitleKind::Valentine, 0xffff7487, 0xff6d001a},
};
constexpr uint32_t HONOUR_TITLE_COLOUR  = 0xffff7487;
constexpr uint32_t HONOUR_TITLE_OUTLINE = 0xff6d001a;

// Gives null for a missing control as well as for one of another type, so callers need a single
// test.
Ctl2D::CCtlAvtShow* AvtShow(Ctl2D::CCtlEventSink* control) {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(control);
}

CAvatarModel* BuildAvatar(const CPlayerInfo& record) {
    // The current pack is a global setting: it is switched just for the creation call and reset
    // straight after, so later loads do not look in the avatar pack.
    SetCurrentPack(AVATAR_PACK);
    CAvatarModel* const model = CreatePlayerAvatar(record, false, true, false);
    ResetCurrentPack();
    return model;
}

std::string LevelText(const CPlayerInfo& record) {
    // "LV:" and a 32-bit number of at most eleven characters fit well within the buffer; level 57
    // gives "LV:57".
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", "LV:", record.level);
    return text;
}

bool SameName(const char* a, const char* b) {
    // An empty first name matches nothing. Without this, a viewed player with no lover would match
    // a record whose name is empty too.
    return a[0] != '\0' && std::string_view(a) == std::string_view(b);
}

}  // namespace

void CPlayerInformationDlg::CreateRecordViews() {
    Bind("Showpet", &CPlayerInformationDlg::OnShowPetClick);
    Bind("NoShowpet", &CPlayerInformationDlg::OnHidePetClick);
    // Zero makes the next record reply count as the viewed player's; ReadViewedRecord sets it to 1
    // when it asks for the partner's.
    m_recordReplies = 0;
}

// --- replies ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnViewedPlayerInfo(CMsg& msg) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const std::string_view own   = local != nullptr ? TextOf(local->nickname) : std::string_view();
    // The reply itself does not tell which request it answers, so the count decides how it is read
    // and which names are accepted below.
    const RecordReply      reply = m_recordReplies == 0 ? RecordReply::First : RecordReply::Partner;
    PlayerRecord           record;
    switch (ReadPlayerRecord(msg, reply, own, record)) {
        case RecordRead::Refused:
            Box("读取用户信息失败");
            // A refusal leaves nothing to show, so the panel closes; a short reply leaves it open
            // as it was.
            Close();
            return;
        case RecordRead::Short:
            Short(msg);
            return;
        case RecordRead::Ok:
            break;
    }
    const char* const name = record.info.nickname;
    if (reply == RecordReply::First) {
        // The name is compared before anything is stored, so a reply for another player cannot
        // replace the record on show.
        if (std::string_view(name) != TextOf(m_shownPlayer->nickname)) {
            MRV_LOG_INFO("a player record for %s, not the viewed player; ignored", name);
            return;
        }
        ReadViewedRecord(record);
        return;
    }
    // Either name will do here; ReadPartnerRecord tells the two apart afterwards to choose the
    // view.
    if (!SameName(m_shownPlayer->loverName, name) && !SameName(m_shownPlayer->partnerName, name)) {
        MRV_LOG_INFO("a player record for %s, neither partner of the viewed player; ignored", name);
        return;
    }
    ReadPartnerRecord(record);
}

// Stores the first reply and fills the labels. Without a partner it also finishes the profile and
// the avatar view; with one it leaves these to ReadPartnerRecord, which runs when the second reply
// comes.
void CPlayerInformationDlg::ReadViewedRecord(PlayerRecord& record) {
    CPlayerInfo& r = record.info;
    // The friend and blacklist flags come from the player manager's own entry for this name. Both
    // branches overwrite what the record held, and a player the manager does not know gets zeros.
    if (const CPlayerInfo* const known =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(r.nickname) : nullptr) {
        r.isFriend      = known->isFriend;
        r.isBlacklisted = known->isBlacklisted;
    } else {
        r.isFriend = r.isBlacklisted = 0;
    }
    const char* partner = nullptr;
    // The lover goes before the other partner: when both names are set, only the lover's record is
    // asked for.
    if (r.loverName[0] != '\0') {
        partner = r.loverName;
    } else if (r.partnerName[0] != '\0') {
        partner = r.partnerName;
    }
    if (partner != nullptr) {
        // Done while the info and the extras are still together in one record, before the info is
        // moved out and the extras are copied.
        ApplyCoupleAdjustment(record);
    }
    *m_shownPlayer             = std::move(record.info);
    // No record reply carries a shared house; the own one is in the house description the hall
    // asked for (13021), so the own panel's "CohabitInfo" can open the house's information.
    if (IsLocalPlayerShown() && g_pHouseRoomData != nullptr &&
        g_pHouseRoomData->m_info.m_houseId > 0) {
        // Has to come after the move above, which replaces the whole record and would wipe the
        // house number out.
        m_shownPlayer->sharedHouseId = g_pHouseRoomData->m_info.m_houseId;
    }
    // The move took only the info member, so the extras, a base of the same record, are still
    // intact and can be copied here.
    m_shownExtras              = static_cast<const RecordExtras&>(record);
    const CPlayerInfo&  shown  = *m_shownPlayer;
    const RecordExtras& extras = m_shownExtras;

    // Only a stored 1 counts as on for these three switches; any other value becomes 0.
    m_acceptBills   = shown.acceptBills == 1 ? 1 : 0;
    m_acceptInvites = shown.acceptInvites == 1 ? 1 : 0;
    m_showInfo      = shown.showInfo == 1 ? 1 : 0;
    // Set before ShowShownCompanion, which picks the pet by this index. A negative index means no
    // pet is shown.
    m_shownPetIndex = extras.shownPet;
    ShowShownCompanion();

    ShowAngelPictures();
    Show("LBAngelBadge", shown.angelLevel >= 1 && shown.angelLevel <= 10);

    // An age of 0 stands for none given and leaves the text empty instead of showing "0".
    m_age           = shown.profileAge != 0 ? std::to_string(shown.profileAge) : std::string();
    m_city          = TextOf(shown.profileCity);
    m_im            = TextOf(shown.profileIm);
    m_constellation = TextOf(shown.profileConstellation);
    m_fifthText     = TextOf(shown.shortText);

    ShowRecordTitle("chenghao", shown, extras.countersPresent);
    ShowRecordName("name", shown);
    ShowLevel(static_cast<uint16_t>(shown.level));
    Show("PlayerTWT", extras.hideTwt == 0);
    SetText("SendNum", std::to_string(shown.sendCount));
    Enable("CohabitInfo", true);

    if (partner != nullptr) {
        Enable("checkcouple", true);
        // Set before the request goes out, so that the reply is read and checked as the partner's.
        m_recordReplies = 1;
        SendName(MSG_PARTNER_RECORD_REQUEST, partner, 1);
    } else {
        FillProfile(false);
        ShowSingleView(0);
        if (auto* const show = AvtShow(C("AvatarShow"))) {
            // ShowSingleView sets an offset of its own, so this one must follow it. With a pet on
            // show the avatar moves by 20 to make room; otherwise it stays in the middle.
            show->SetModelOffset(m_shownPetIndex >= 0 ? 20.0f : 0.0f, -5, 0);
        }
    }
    SendName(MSG_CONSTELLATION_REQUEST, shown.nickname, 1);
}

// Stores the second reply, fills the partner's labels and then chooses the view for two. The
// viewed player's record must already be in m_shownPlayer, since both views and the choice between
// them use it.
void CPlayerInformationDlg::ReadPartnerRecord(PlayerRecord& record) {
    CPlayerInfo& r = record.info;
    if (const CPlayerInfo* const known =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(r.nickname) : nullptr) {
        r.isFriend      = known->isFriend;
        r.isBlacklisted = known->isBlacklisted;
    } else {
        r.isFriend = r.isBlacklisted = 0;
    }
    *m_couplePlayer           = std::move(record.info);
    m_coupleExtras            = static_cast<const RecordExtras&>(record);
    const CPlayerInfo& couple = *m_couplePlayer;

    if (m_coupleExtras.shownPet >= 0) {
        if (const CAvatarInfo* const pet =
                couple.GetPet(static_cast<size_t>(m_coupleExtras.shownPet))) {
            if (C("CouplePetTipShow") != nullptr) {
                C("CouplePetTipShow")->SetTipText(PetTip(*pet));
            }
        }
        // Undoes the shifted offset and the enlarged scale that a companion beside a single avatar
        // uses.
        if (auto* const pets = AvtShow(C("PetShow"))) {
            pets->SetModelOffset(0, 0, 0);
            pets->rootScale = 1.0f;
        }
    }
    ShowRecordTitle("couplechenghao", couple, m_coupleExtras.countersPresent);
    // The partner's name and level go into the couple labels first. ShowCoupleView makes the two
    // players' labels change places, so it has to run after these calls or its work would be
    // overwritten.
    ShowRecordName("couplename", couple);
    Show("CoupleTWT", m_coupleExtras.hideTwt == 0);
    ShowCoupleLevel(static_cast<uint16_t>(couple.level));

    FillProfile(false);
    // OnViewedPlayerInfo has let through only the lover's or the partner's name, so a name that is
    // not the lover's is the partner's.
    if (SameName(m_shownPlayer->loverName, couple.nickname)) {
        ShowCoupleView();
    } else {
        ShowPairView();
    }
    SetText("SendNum", std::to_string(m_shownPlayer->sendCount));
    SendName(MSG_CONSTELLATION_REQUEST, couple.nickname, 1);
}

// The profile pages from the viewed player's record or the partner's.
void CPlayerInformationDlg::FillProfile(bool partner) {
    // Remembers whose record the profile pages show, as both players share the same pages.
    m_profileOnPartner = partner ? 1 : 0;
    ShowPlayerProfile(partner ? m_couplePlayer.get() : m_shownPlayer.get());
}

std::string CPlayerInformationDlg::GetPetBonusText(const CAvatarInfo& pet) {
    return PetSkillText(pet);
}

// The name, the level and what the pet's skill gives.
std::string CPlayerInformationDlg::PetTip(const CAvatarInfo& pet) {
    // Three lines: a pet named Momo at level 5 gives "Momo", "LV:5" and then the skill text.
    return std::string(TextOf(pet.name)) + "\nLV:" + std::to_string(pet.level) + "\n" +
           GetPetBonusText(pet);
}

// --- labels -------------------------------------------------------------------------------------

void CPlayerInformationDlg::ShowRecordTitle(const char* name, const CPlayerInfo& record,
                                            uint8_t countersPresent) {
    auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name));
    // With countersPresent set the label is left alone altogether, neither cleared nor recoloured.
    if (label == nullptr || countersPresent != 0) {
        return;
    }
    const int   value  = record.titleByte;
    std::string text    = "";
    uint32_t    colour  = 0;
    uint32_t    outline = 0;
    // Later ranges win where two meet, so 160 is the last table's first entry. An entry past
    // its table shows nothing.
    for (const TitleRange& range : TITLE_RANGES) {
        // Byte 25 falls in 21 to 39, so it takes entry 25 - 20 = 5 of the pet table, with that
        // row's colour and outline.
        if (value >= range.first && value <= range.last) {
            text    = TitleText(range.kind, static_cast<size_t>(value - range.base));
            colour  = range.colour;
            outline = range.outline;
        }
    }
    const CHonourTitle honour(&record, CHonourTitle::KIND_PUZZLE);
    // A worn honour title replaces the text and both colours that the title byte chose.
    if (const HonourTitleRow* const worn = honour.GetWornTitle()) {
        text    = worn->title;
        colour  = HONOUR_TITLE_COLOUR;
        outline = HONOUR_TITLE_OUTLINE;
    }
    // Comes last so that it also overrides a worn honour title: with byte 0 or 255 the label is
    // empty whatever was found above.
    if (value == 0 || value == 255) {
        text.clear();
    }
    label->SetText(text);
    // Colour 0 means that neither a range nor an honour title applied, so the label keeps the
    // colours it has.
    if (colour != 0) {
        label->SetTextColour(colour);
        label->SetOutlineColour(outline);
    }
}

void CPlayerInformationDlg::ShowRecordName(const char* name, const CPlayerInfo& record) {
    auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name));
    if (label == nullptr) {
        return;
    }
    label->SetText(record.nickname);
    // From level 196 on the name takes a colour of its own; -1 is kept out explicitly as a value
    // that is not a level.
    if (record.level != -1 && record.level >= TOP_LEVEL_FROM) {
        label->SetTextColour(TOP_LEVEL_NAME_COLOUR);
    }
}

// --- views --------------------------------------------------------------------------------------

// The viewed player's shown pet, or its baby in the pet's place, in PetShow.
void CPlayerInformationDlg::ShowShownCompanion() {
    CPlayerInfo& shown      = *m_shownPlayer;
    const bool   hasPartner = shown.loverName[0] != '\0' || shown.partnerName[0] != '\0';
    auto* const  pets       = AvtShow(C("PetShow"));
    char         tip[96];
    // Tells whether a model was really placed in the view. A pet or baby in the record is not
    // enough, because its model may fail to be created.
    bool         shownOne = false;

    CAvatarInfo* const pet =
        m_shownPetIndex >= 0 ? shown.GetPet(static_cast<size_t>(m_shownPetIndex)) : nullptr;
    if (pet != nullptr) {
        Show("Showpet", true);
        Enable("Showpet", true);
        Enable("PetTipShow", true);
        if (C("PetTipShow") != nullptr) {
            C("PetTipShow")->SetTipText(PetTip(*pet));
        }
        if (pets != nullptr) {
            SetCurrentPack(PET_PACK);
            CAvatarModel* const model = CreatePetModel(*pet, false, 0);
            ResetCurrentPack();
            if (model != nullptr) {  // a kind without a model shows nothing
                pets->SetModel(model, 0);
                pets->SetViewMode(VIEW_PET);
                pets->petKind = pet->kind;
                // Only kinds from 1000122 on pass their stage to the view; for lower kinds
                // petLevel is not written.
                if (pet->kind >= LEVEL_PETS_FROM) {
                    pets->petLevel = pet->stage;
                }
                shownOne = true;
            }
        }
    }
    // Handled after the pet and with the same controls, so when a player has both, the baby's tip
    // and model replace the pet's. A babyId of -1 means there is none.
    CAvatarLook* const baby = shown.babyId != -1 ? shown.GetBaby() : nullptr;
    if (baby != nullptr) {
        // snprintf cuts the tip to fit the 96-byte buffer, so a long name shortens the text
        // instead of running past the end.
        std::snprintf(tip, sizeof tip, "%s\nLV:%d\n%s", baby->name, baby->value1, "");
        if (C("PetTipShow") != nullptr) {
            C("PetTipShow")->SetTipText(tip);
            Enable("PetTipShow", true);
        }
        if (pets != nullptr) {
            SetCurrentPack(BABY_PACK);
            CAvatarModel* const model = CreateBabyModel(*baby);
            ResetCurrentPack();
            if (model != nullptr) {
                pets->SetModel(model, 0);
                pets->SetViewMode(VIEW_PET);
                shownOne = true;
            }
        }
    }
    if (pet == nullptr && baby == nullptr) {
        return;
    }
    // Without a partner the companion stands beside the avatar from the start, and the button for
    // hiding it is the usable one. With a partner the companion starts hidden, and OnShowPetClick
    // brings it out.
    if (!hasPartner) {
        Show("Showpet", false);
        Enable("NoShowpet", true);
        if (pets != nullptr) {
            pets->SetModelOffset(-10, 20, 0);
            pets->rootScale = PET_SCALE;
        }
        Show("PetShow", shownOne);
    } else {
        Show("PetTipShow", false);
        Show("PetShow", false);
    }
}

// Shows the viewed player alone, with y as the avatar's vertical offset. The offset is set here
// each time, so a caller that wants another one must set it after this call.
void CPlayerInformationDlg::ShowSingleView(float y) {
    auto* const show = AvtShow(C("AvatarShow"));
    if (show == nullptr) {
        return;
    }
    show->Clear();
    show->SetModelOffset(0, y, 0);
    show->SetModel(BuildAvatar(*m_shownPlayer), m_shownPlayer->gender != 0 ? 1 : 0);
    show->SetViewMode(VIEW_ALONE);
    show->SetMotion(MOTION_ALONE, 1);
}

// Shows the viewed player with the lover. The avatars are placed for any gender, but the labels
// and the motion need a gender of 0 or 1.
void CPlayerInformationDlg::ShowCoupleView() {
    const CPlayerInfo& shown  = *m_shownPlayer;
    const CPlayerInfo& couple = *m_couplePlayer;
    if (auto* const show = AvtShow(C("AvatarShow"))) {
        show->SetCouple(BuildAvatar(shown), BuildAvatar(couple), shown.gender != 0 ? 1 : 0);
    }
    if (shown.gender != 0 && shown.gender != 1) {
        return;  // neither motion fits: the labels stay as they are
    }
    // The labels change places, and each level's emblem goes with its label.
    ShowLevel(static_cast<uint16_t>(couple.level));
    // If the viewed player has level 30 and the lover 50, "level" now reads "LV:50" and
    // "couplelevel" reads "LV:30", with the names moved in the same way.
    ShowCoupleLevel(static_cast<uint16_t>(shown.level));
    ShowRecordName("name", couple);
    SetText("level", LevelText(couple));
    ShowRecordName("couplename", shown);
    SetText("couplelevel", LevelText(shown));
    if (auto* const show = AvtShow(C("AvatarShow"))) {
        // Any gender but 0 or 1 has returned above, so the second choice stands for exactly 0.
        show->SetMotion(shown.gender == 1 ? MOTION_COUPLE_MALE : MOTION_COUPLE_FEMALE, 1);
    }
}

// Unlike ShowCoupleView this leaves the name and level labels where ReadPartnerRecord put them,
// and it uses one motion whatever the genders.
void CPlayerInformationDlg::ShowPairView() {
    if (auto* const show = AvtShow(C("AvatarShow"))) {
        show->SetCoupleSideBySide(BuildAvatar(*m_shownPlayer), BuildAvatar(*m_couplePlayer),
                                  m_shownPlayer->gender != 0 ? 1 : 0, 1);
        show->SetMotion(MOTION_PAIR, 1);
    }
}

// --- view buttons -------------------------------------------------------------------------------

void CPlayerInformationDlg::OnMeViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The two view buttons exclude each other, and the handlers see to it themselves: each marks
    // its own button and clears the other.
    if (auto* const me = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkme"))) {
        me->SetChecked(true);
    }
    if (auto* const couple = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkcouple"))) {
        couple->SetChecked(false);
    }
    FillProfile(false);
}

void CPlayerInformationDlg::OnCoupleViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const couple = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkcouple"))) {
        couple->SetChecked(true);
    }
    if (auto* const me = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkme"))) {
        me->SetChecked(false);
    }
    // Only the profile pages change to the partner's record; the avatar view stays as it is.
    FillProfile(true);
}

// Goes back from the companion to the view that fits the record: lover, partner or alone. It shows
// and enables again what OnShowPetClick hid and disabled, so the two must be changed together.
void CPlayerInformationDlg::OnHidePetClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("Showpet", true);
    Show("NoShowpet", false);
    const CPlayerInfo& shown = *m_shownPlayer;
    auto* const        show  = AvtShow(C("AvatarShow"));
    if (shown.loverName[0] != '\0' || shown.partnerName[0] != '\0') {
        Enable("checkcouple", true);
        Show("PetTipShow", false);
        for (const char* name : {"name", "level", "chenghao"}) {
            Show(name, true);
        }
        if (show != nullptr) {
            // Clears the single avatar and its shifted offset before the two avatars are placed.
            show->Clear();
            show->SetModelOffset(0, 0, 0);
        }
        if (shown.loverName[0] != '\0') {
            ShowCoupleView();
            Show("PetShow", false);
        } else {
            ShowPairView();
        }
        FillProfile(false);
        return;
    }
    ShowSingleView(-5);
    Show("PetShow", false);
}

// Shows the viewed player alone with the companion, even if there is a partner. The records stay
// in place, so OnHidePetClick can build the view for two again without asking the server.
void CPlayerInformationDlg::OnShowPetClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("Showpet", false);
    Show("NoShowpet", true);
    ShowSingleView(-5);
    if (auto* const show = AvtShow(C("AvatarShow"))) {
        // Replaces the offset ShowSingleView has just set, moving the avatar aside for the
        // companion.
        show->SetModelOffset(20, -5, 0);
    }
    if (auto* const pets = AvtShow(C("PetShow"))) {
        pets->SetViewMode(VIEW_PET);
        pets->SetModelOffset(-10, 20, 0);
        pets->rootScale = PET_SCALE;
    }
    Show("PetShow", true);
    Show("PetTipShow", true);
    const CPlayerInfo& shown = *m_shownPlayer;
    if (shown.loverName[0] != '\0' || shown.partnerName[0] != '\0') {
        // While the companion is out, the partner's profile cannot be chosen and these three
        // labels are hidden; the profile goes back to the viewed player's to match.
        Enable("checkcouple", false);
        for (const char* name : {"name", "level", "chenghao"}) {
            Show(name, false);
        }
        FillProfile(false);
    }
}
