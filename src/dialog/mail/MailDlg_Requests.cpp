// The mailbox's request mails (bills, couple declarations, break-up requests, ring changes), the
// preview of an attachment and taking it. A request the player confirms is built into the held
// message first and goes out on OK; a bill payment goes through the security password.

#include <algorithm>
#include <array>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarModel.h"
#include "dialog/IUIHost.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/StorageSpace.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Answers the selected mail, previews its attachment and takes it. Answer picks a message by the
// mail's kind; apart from a bill payment it passes through AskRequest, which parks it in m_held
// until OnConfirmAnswer sends or drops it. m_billMail and m_billAction carry a bill's mail and the
// chosen action over to OnBillAck. ShowPreview draws from the plan PlanPreview makes out of the
// attachment code. Taking starts in OnSaveAttachment, with a detour through the name window for
// partner codes, and ends in OnTakeAttachmentAck, which clears the waiting state.
constexpr int32_t MAIL_SOUND_TAKE         = 232;
constexpr int32_t MAIL_PARTNER_FIRST      = 1000000;
constexpr int32_t MAIL_PARTNER_LAST       = 1009999;
constexpr int32_t MAIL_RECORD_ITEM        = 100789;  // taking it changes the own record
// Kept as a named constant because WriteData needs the address of four bytes to copy from.
constexpr int32_t MAIL_RESERVED_6504      = 0;       // carries nothing the client knows of
// Counted in bytes, so six double-byte characters fill it.
constexpr size_t  MAIL_PARTNER_NAME_BYTES = 12;

// Both ends count as partners: 1000000 and 1009999 pass, 1010000 does not. OnSaveAttachment and
// OnTakeAttachmentAck branch on the same test, so a code that asks for a name also refreshes the
// player record once taken.
bool IsMailPartner(int32_t code) {
    return code >= MAIL_PARTNER_FIRST && code <= MAIL_PARTNER_LAST;
}

bool MailInRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

// Clothes shown as a flat picture rather than on the skeleton.
bool IsMailPictureClothes(int32_t code) {
    // Both ends of a pair are inclusive; a single code is written as a pair of equal numbers. The
    // array is larger than its list, so the entries after the last written pair are {0, 0}.
    constexpr std::array<std::pair<int32_t, int32_t>, 22> RANGES = {{
        {1421, 1432},
        {2532, 2533},
        {12848, 12849},
        {13765, 13766},
        {16419, 16419},
        {16422, 16422},
        {17279, 17284},
        {21539, 21540},
        {23085, 23086},
        {24742, 24746},
        {24895, 24895},
        {25083, 25086},
        {26179, 26180},
        {26197, 26198},
        {26203, 26206},
    }};
    for (const auto& [first, last] : RANGES) {
        // Skips the zero-filled entries at the end of the array; without the test, code 0 would
        // match {0, 0}.
        if (first != 0 && MailInRange(code, first, last)) {
            return true;
        }
    }
    // In this block only the even codes count: 26284 and 26304 match, 26285 does not.
    return MailInRange(code, 26284, 26304) && code % 2 == 0;
}

// Clothes that go to part slot 8 with their own code.
bool IsMailSlotEight(int32_t code) {
    // These are item codes, not part kinds; ShowClothes consults them only after its special part
    // kinds, so those kinds win over this list.
    constexpr int32_t CODES[] = {17365, 17368, 17379, 17380, 17537, 17538, 20074, 20075, 20112,
                                 21743, 21744, 22652, 22654, 22658, 22659, 22662, 22663};
    return std::find(std::begin(CODES), std::end(CODES), code) != std::end(CODES);
}

// The requester of a couple or break-up request: the title before its marker.
std::string MailRequesterName(const MailRecord& mail, bool breakUp) {
    const std::string title(mail.shortText);
    const std::string marker = Gbk(breakUp ? "的解除情侣请求" : "的情侣的宣言");
    // The break-up marker is seven double-byte characters, 14 bytes in GBK, so a shorter title
    // cannot contain it and is taken whole as the name.
    if (breakUp && title.size() < 14) {
        return title;
    }
    const size_t at = title.find(marker);
    // Falls back to the whole title when the marker is absent, so the result is empty only when
    // the title is empty or starts with the marker. The name goes into the question and into the
    // answer message alike.
    return at == std::string::npos ? title : title.substr(0, at);
}

// A character the partner name may not hold; double-byte characters are passed whole, so a
// trail byte that looks like one of them is no reason to refuse.
bool HasForbiddenPartnerCharacter(const std::string& name) {
    constexpr std::string_view FORBIDDEN = "$#@%*|~^";
    for (size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // The pair is stepped over together. For the bytes 0x81 0x7C the second equals '|', yet it
        // is half of a character and must not be refused. A lead byte that ends the string has no
        // partner and falls through to the single-byte test, which it passes.
        if (byte >= 0x81 && i + 1 < name.size()) {
            i += 2;
            continue;
        }
        if (FORBIDDEN.find(static_cast<char>(byte)) != std::string_view::npos) {
            return true;
        }
        ++i;
    }
    return false;
}

}  // namespace

// --- answering --------------------------------------------------------------------------------

void CMailDlg::OnAccept() {
    Answer(true);
}

void CMailDlg::OnRefuse() {
    Answer(false);
}

// Builds the answer for the selected mail according to its kind. Nothing happens when the mail is
// no longer in the cache. The field order of each message is part of its format, so the branches
// must not be tidied into a common order.
void CMailDlg::Answer(bool accept) {
    MailRecord* const mail = g_pMailCache != nullptr ? g_pMailCache->Find(m_selectedMail) : nullptr;
    if (mail == nullptr) {
        return;
    }
    const uint8_t      kind = mail->kind;
    const int32_t      id   = mail->mailId;
    const CPlayerInfo* local  = LocalPlayerRecord();
    // Without a local player record both values go out as 0 instead of stopping the answer.
    const uint8_t valueA = local != nullptr ? local->ringKind : 0;
    const uint8_t valueB = local != nullptr ? local->bangleKind : 0;
    if (kind == KIND_BILL) {
        CMsg bill(MSG_MAIL_BILL_ANSWER);
        bill.WriteData(&id, 4);
        MsgWriteByte(bill, accept ? 1 : 0);
        // Remembered separately from the selection, because OnBillAck looks up the bill by this id
        // when the result arrives later.
        m_billMail = id;
        if (accept) {
            m_billAction = BILL_PAY;
            // Paying goes straight to the password step without a question of its own; refusing
            // goes through AskRequest. m_billAction is set before either, so the answer can be
            // told apart as a payment or a refusal.
            CSecurityPassword::GetInstance().Send(bill, 1);
        } else {
            m_billAction = BILL_REFUSE;
            AskRequest(Gbk("确定拒绝支付帐单吗？"), std::move(bill));
        }
    } else if (kind >= KIND_COUPLE_FIRST && kind <= KIND_COUPLE_LAST) {
        const std::string name = MailRequesterName(*mail, false);
        CMsg              answer(MSG_COUPLE_APPLY_ANSWER);
        // The same message id serves couple and break-up answers; this leading byte is 1 here and
        // 0 in the break-up branch, and the fields after it differ too.
        MsgWriteByte(answer, 1);
        MsgWriteByte(answer, accept ? 1 : 0);
        answer << name;
        answer.WriteData(&id, 4);
        MsgWriteByte(answer, kind);
        MsgWriteByte(answer, valueB);
        answer.WriteData(&MAIL_RESERVED_6504, 4);
        // The name is an argument, never part of a format.
        AskRequest(Gbk(accept ? "确定要接受" : "确定要拒绝") + name + Gbk("的请求吗？"),
                   std::move(answer));
    } else if (kind == KIND_BREAK_UP) {
        if (accept) {
            return;  // a break-up is only ever refused from here
        }
        const std::string name = MailRequesterName(*mail, true);
        CMsg              answer(MSG_COUPLE_APPLY_ANSWER);
        MsgWriteByte(answer, 0);
        answer << name;
        MsgWriteByte(answer, valueA);
        MsgWriteByte(answer, valueB);
        answer.WriteData(&MAIL_RESERVED_6504, 4);
        // Only the refusal text is needed, since accepting has already returned above.
        AskRequest(Gbk("确定要拒绝") + name + Gbk("的请求吗？"), std::move(answer));
    } else if (kind > KIND_COUPLE_LAST && kind != KIND_BILL_REFUSED && kind != KIND_BILL_PAID) {
        const int32_t ring = kind - 20;
        CMsg          answer(MSG_RING_CHANGE_ANSWER);
        // The byte is 0 for accepting and 1 for refusing, the reverse of the bill and couple
        // answers above.
        MsgWriteByte(answer, accept ? 0 : 1);
        answer.WriteData(&ring, 4);
        answer.WriteData(&id, 4);
        AskRequest(Gbk(accept ? "确定要更换戒指吗？" : "拒绝更换戒指吗？"), std::move(answer));
    }
}

// Holds one request at a time: a second call replaces the message of the first. m_held must be
// filled before Ask, because OnConfirmAnswer reads it and has no other source for the message.
void CMailDlg::AskRequest(const std::string& gbk, CMsg request) {
    m_held      = std::move(request);
    m_heldValid = 1;
    Ask(gbk, &CMailDlg::OnConfirmAnswer);
}

void CMailDlg::OnConfirmAnswer(int32_t answer) {
    if (m_heldValid == 0) {
        return;
    }
    // Cleared before the answer is examined, so a repeated callback finds nothing to send, whether
    // the player confirmed or not.
    m_heldValid = 0;
    if (answer != NOTICE_OK) {
        // A refused question ends the bill action too; otherwise BILL_REFUSE would linger though
        // no message went out.
        m_billAction = BILL_NONE;
        return;
    }
    // Guarded message ids take the password route here as well, so a held request cannot go around
    // it merely by having been confirmed in a box.
    if (CSecurityPassword::IsGuardedId(m_held.GetID())) {
        CSecurityPassword::GetInstance().Send(m_held, 1);
    } else {
        Send(m_held);
    }
    // Only a bill has its answer come back here; the others go to the owner, and the list
    // would wait for them forever.
    Enable("WinMailList", m_held.GetID() != MSG_MAIL_BILL_ANSWER);
}

// --- the bill's answer (5019) -----------------------------------------------------------------

void CMailDlg::OnBillAck(CMsg& msg) {
    // Unlocks the list before anything is read, so an answer that turns out too short cannot leave
    // it locked.
    Enable("WinMailList", true);
    int32_t result = 0;
    msg.ReadData(&result, 4);
    const int32_t action = m_billAction;
    // The action is used up by the first answer. A second one with result 0 finds BILL_NONE, shows
    // no success text and changes no mail.
    m_billAction         = BILL_NONE;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a bill answer without its result; ignored");
        return;
    }
    MailRecord* const mail = g_pMailCache != nullptr ? g_pMailCache->Find(m_billMail) : nullptr;
    if (result == 0 && action != BILL_NONE) {
        std::string text;
        if (action == BILL_PAY) {
            int32_t fame = 0;
            // The gained fame is optional: when the four bytes are missing the message turns bad,
            // and only the extra line is left out. The payment still counts as successful.
            msg.ReadData(&fame, 4);
            text = Gbk("帐单支付成功");
            if (!msg.IsBad() && fame > 0) {
                text += Gbk("\n(本次购买使您获得") + std::to_string(fame) + Gbk("知名度)");
            }
        } else {
            text = Gbk("已拒绝该帐单");
        }
        BoxGbk(text);
        // The mail may have left the cache while the answer was under way; the player still gets
        // the text, only the change of kind is dropped.
        if (mail != nullptr) {
            mail->kind = action == BILL_PAY ? KIND_BILL_PAID : KIND_BILL_REFUSED;
        }
        Enable("Accept", false);
        Enable("Refuse", false);
    } else if (result == 3) {
        Box(action == BILL_PAY ? "对方邮箱已满，支付失败" : "对方邮箱已满，拒付失败");
    } else if (result == 4) {
        // This result gives a text for a payment only; after a refusal it passes silently.
        if (action == BILL_PAY) {
            Box("M币不足支付失败，请去Orvane商城进行充值");
        }
    } else if (result != 0) {
        Box("数据库错误");
    }
    // Reached for each readable answer, including failures, so the own record is requested again
    // whatever the result was.
    Send(CMsg(MSG_PLAYER_INFO_REQUEST));
}

// --- the attachment's preview -----------------------------------------------------------------

MailPreviewPlan CMailDlg::PlanPreview(int32_t code) {
    using Kind = MailPreviewPlan::Kind;
    MailPreviewPlan       plan;
    constexpr const char* PET_PACK = "Datas\\PetAvatar.bin";
    // Tested before the ranges, so the no-attachment value leaves the plan at its defaults.
    if (code == MAIL_NO_ATTACHMENT) {
        return plan;
    }
    if (MailInRange(code, 0, 99999)) {
        plan.kind     = Kind::Clothes;
        plan.pack     = "Datas\\avatar.bin";
        plan.viewMode = 0;
    } else if (MailInRange(code, 100000, 500000)) {
        plan.kind = Kind::Item;
    } else if (MailInRange(code, 500001, 599999)) {
        plan.kind = Kind::SetRcv;
    } else if (IsMailPartner(code)) {
        plan.kind = Kind::Item;
        plan.pack = PET_PACK;
    } else if (MailInRange(code, 1030000, 1039999)) {
        plan.kind     = Kind::Item;
        plan.pack     = PET_PACK;
        plan.viewMode = 4;
    } else if (MailInRange(code, 1040000, 1059999)) {
        plan.kind     = Kind::PetItem;
        plan.pack     = PET_PACK;
        plan.viewMode = 4;
        plan.skeleton = "chongwu_shop.hrc";
        // Splits the range in two: 1045000 gives 1, 1055000 gives 9.
        plan.petKind  = code < 1050000 ? 1 : 9;
    } else if (MailInRange(code, 1090000, 1099999) || MailInRange(code, 1120000, 1130000)) {
        plan.kind      = Kind::Picture;
        // Chooses the table ShowPreview reads the picture name from: 1125000 uses the baby table,
        // 1095000 the pet table.
        plan.babyTable = code >= 1120000;
    } else {
        plan.kind     = Kind::Prop;
        plan.pack     = "Datas\\daoju.bin";
        plan.skeleton = "daoju.hrc";
        plan.viewMode = 0;
        // The code serves as its own mesh entry unless a group below shares one. For example
        // 641500 and 640005 both map to 100400, 640002 maps to 100881, and 650000 keeps 650000.
        plan.meshCode = code;
        if (MailInRange(code, 600000, 619999) || MailInRange(code, 640003, 640006) ||
            MailInRange(code, 641000, 642000)) {
            plan.meshCode = 100400;
        } else if (MailInRange(code, 620000, 629999)) {
            plan.meshCode = 100796;
        } else if (MailInRange(code, 630000, 639999)) {
            plan.meshCode = 100798;
        } else if (code == 640001 || code == 640002) {
            plan.meshCode = 100881;
        }
    }
    return plan;
}

// Hides the set window even when there is no preview control. An earlier preview may have left
// parts on the model or a flat picture, so both are reset before the next one.
void CMailDlg::ClearPreview() {
    Show("SetRcv", false);
    if (m_preview == nullptr) {
        return;
    }
    if (m_preview->mainModel != nullptr) {
        m_preview->mainModel->RemoveAllParts();
    }
    m_preview->SetItemImage("");
}

void CMailDlg::ShowPreview(int32_t code) {
    using Kind = MailPreviewPlan::Kind;
    ClearPreview();
    const MailPreviewPlan plan = PlanPreview(code);
    // Sets have a window of their own and need no preview control, so this comes before the null
    // test. Both early returns also lie ahead of SetCurrentPack, so neither leaves a changed pack
    // behind.
    if (plan.kind == Kind::SetRcv) {
        Show("SetRcv", true);
        return;
    }
    if (m_preview == nullptr || plan.kind == Kind::None) {
        return;
    }
    Ctl2D::CCtlAvtShow& view = *m_preview;
    // The pack must be current before the skeleton and parts are loaded below; ResetCurrentPack at
    // the end undoes the choice for the code that runs next.
    if (plan.pack != nullptr) {
        SetCurrentPack(plan.pack);
    }
    if (plan.viewMode >= 0) {
        view.SetViewMode(static_cast<uint8_t>(plan.viewMode));
    }
    if (plan.skeleton != nullptr) {
        view.LoadModel(plan.skeleton, 1);
    }
    switch (plan.kind) {
        case Kind::Clothes:
            ShowClothes(view, code);
            break;
        case Kind::Item:
            view.ShowItem(code, 0);
            break;
        case Kind::PetItem:
            view.ShowPetItem(plan.petKind, code, 0, 0);
            break;
        case Kind::Picture: {
            // Lives until the closing brace of this case, so it covers just the one picture.
            const CPicFolderScope folder("Item2D_Pack\\");
            view.SetItemImage(plan.babyTable ? FindBabyDressInfo(code).pictureName.c_str()
                                             : FindPetDressInfo(code).pictureName.c_str());
            break;
        }
        case Kind::Prop:
            view.SetPropMode(1);
            view.SetPart(1, FindDressInfo(plan.meshCode).meshName.c_str(), 0, 0);
            break;
        default:
            break;
    }
    ResetCurrentPack();
}

// The part kind carries two things: below 100 is male, and the remainder by 100 is the slot. Kind
// 104 is thus female with slot 4 and loads wshop0002.hrc, while kind 3 is male and loads
// mshop0001.hrc.
void CMailDlg::ShowClothes(Ctl2D::CCtlAvtShow& view, int32_t code) {
    const CDressInfo& entry    = FindDressInfo(code);
    const int32_t     kind     = entry.partKind;
    const bool        male     = kind < 100;
    const char* const skeleton = kind % 100 == 4 ? (male ? "mshop0002.hrc" : "wshop0002.hrc")
                                                 : (male ? "mshop0001.hrc" : "wshop0001.hrc");
    view.LoadModel(skeleton, male ? 1 : 0);
    if (IsMailPictureClothes(code)) {
        const CPicFolderScope folder("Item2D_Pack\\");
        view.SetItemImage(entry.pictureName.c_str());
        return;
    }
    const bool textured = !entry.textures[0].empty();
    // Slot 6 clothes without a texture get a base mesh in part 0 first. Kind 106 puts the mesh of
    // 900007 there and then the item itself in slot 6.
    if (kind % 100 == 6 && !textured) {
        view.SetPart(0, FindDressInfo(male ? 900001 : 900007).meshName.c_str(), 0, 0);
    }
    const uint8_t special = MailInRange(code, 40000, 49999) ? 1 : 0;
    int32_t       slot    = kind % 100;
    int32_t       item    = code;
    // These kinds have no slot equal to their remainder: 150 would give 50. They are mapped to
    // slots 2, 1 and 7 by hand and go in with item 0 instead of their own code.
    if (kind == 150 || kind == 50) {
        slot = 2, item = 0;
    } else if (kind == 151 || kind == 51) {
        slot = 1, item = 0;
    } else if (kind == 157 || kind == 57) {
        slot = 7, item = 0;
    } else if (IsMailSlotEight(code)) {
        slot = 8;
    }
    view.SetPart(slot, entry.meshName.c_str(), special, item);
    // Comes after SetPart and uses the final slot, not the kind's remainder, so a remapped part
    // receives its texture in the place where it was put.
    if (textured && view.mainModel != nullptr) {
        view.mainModel->SetPartTexture(slot, entry.textures[0].c_str());
    }
}

// --- taking the attachment --------------------------------------------------------------------

void CMailDlg::OnSaveAttachment() {
    PlaySound(MAIL_SOUND_TAKE);
    const MailRecord* const mail =
        g_pMailCache != nullptr ? g_pMailCache->Find(m_selectedMail) : nullptr;
    if (mail == nullptr) {
        return;
    }
    if (IsMailPartner(mail->attachCode)) {
        ShowEnable("namepet", true);
        // The list stays locked while the name is typed, because OnPartnerNameOk sends whatever
        // m_selectedMail holds at that moment. Both ways of leaving the window by OK or cancel
        // unlock it again.
        Enable("WinMailList", false);
        return;
    }
    CMsg take(MSG_MAIL_TAKE_ATTACHMENT);
    take.WriteData(&m_selectedMail, 4);
    Send(take);
    OpenBox(0, Gbk("请稍候……"));
    if (UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
    // The waiting state has three parts: the box, the dialog flag set to 0 and this mark.
    // OnTakeAttachmentAck undoes them.
    m_waitingTake = 1;
}

// Each refusal returns before the window closes, so the player can correct the name and nothing
// has been sent.
void CMailDlg::OnPartnerNameOk() {
    const std::string typed = EditText("Petname");
    CWordFilter       filter;
    // The character test looks at the filter's result, while the length tests and the message use
    // the text as typed.
    if (HasForbiddenPartnerCharacter(filter.Filter(typed))) {
        Box("伙伴名含有非法字符 ");
        return;
    }
    if (typed.size() > MAIL_PARTNER_NAME_BYTES) {
        Box("伙伴名过长 ");
        return;
    }
    // The lower limit is also in bytes: two double-byte characters make 4 and pass, three Latin
    // letters are refused. An empty name is left to the next test, which has its own text.
    if (!typed.empty() && typed.size() <= 3) {
        Box("伙伴名过短 ");
        return;
    }
    if (typed.empty()) {
        Box("伙伴名不能为空! ");
        return;
    }
    ShowEnable("namepet", false);
    Enable("WinMailList", true);
    CMsg take(MSG_MAIL_TAKE_ATTACHMENT);
    take.WriteData(&m_selectedMail, 4);
    // The name follows the mail id; the plain take in OnSaveAttachment sends the id alone.
    take << typed;
    Send(take);
    OpenBox(0, Gbk("请稍候……"));
    if (UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
    m_waitingTake = 1;
}

void CMailDlg::OnPartnerNameCancel() {
    ShowEnable("namepet", false);
    Enable("WinMailList", true);
}

// Ends the wait before reading the message, so even a damaged answer gives the dialog back.
void CMailDlg::OnTakeAttachmentAck(CMsg& msg) {
    if (UI() != nullptr) {
        UI()->SetDialogFlag(1);
    }
    m_waitingTake = 0;
    int32_t id = 0, result = 0;
    msg.ReadData(&id, 4);
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("an attachment answer without its id and result; the wait ends");
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        return;
    }
    // Found by the id in the answer, not by the selection, so the right record loses its
    // attachment.
    MailRecord* const mail = g_pMailCache != nullptr ? g_pMailCache->Find(id) : nullptr;
    switch (result) {
        case 0:
            if (mail != nullptr) {
                // Read before the record is cleared below, since the code decides which data must
                // be requested anew.
                const int32_t code = mail->attachCode;
                if (code == MAIL_RECORD_ITEM || IsMailPartner(code)) {
                    Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
                } else if (MailInRange(code, 101032, 101034)) {
                    Send(CMsg(MSG_ITEM_LIST_MORE));
                }
                // From here on PlanPreview yields no preview for this mail when it is selected
                // again.
                mail->attachCode = MAIL_NO_ATTACHMENT;
            }
            // Runs even when the mail is no longer cached: the server has confirmed the take, so
            // the button and preview must go.
            Enable("SaveAttachment", false);
            ClearPreview();
            SetLabel("AttachRcvName", "");
            SetLabel("AttachRcvLevel", "");
            Box("礼物保存成功");
            break;
        case -1:
        case -3:
            Box("礼物保存失败");
            break;
        case -2:
            OpenBox(18, "");
            break;
        case -5:
            Box("没有这封信");
            break;
        case -6:
            Box("没有附件");
            break;
        case -7:
            Box("伙伴名不合法");
            break;
        case -8:
            Box("伙伴重名");
            break;
        case -9:
            Box("伙伴数已满");
            break;
        case -10:
            OpenBox(17, "");
            break;
        case -11:
            Box("对不起，您的对应炼金石数量已达上限，保存失败！");
            break;
        case -12:
            Box("对不起，您要保存的物品数量已超过上限，请稍后保存！");
            break;
        default:
            // Left open, the waiting box would hold the screen for good.
            MRV_LOG_WARNING("attachment of mail %d: result %d is not one the mailbox knows", id,
                            result);
            if (UI() != nullptr) {
                UI()->CloseMessageBox();
            }
            break;
    }
}

// --- the bought space (7009) ------------------------------------------------------------------

void CMailDlg::OnBuySpaceAck(CMsg& msg) {
    const std::optional<StorageSpaceReply> reply = ReadStorageSpaceReply(msg);
    if (!reply) {
        return;
    }
    // A refused purchase stops here, so the player's record keeps its old space.
    if (reply->result != 0) {
        Box(STORAGE_SPACE_REFUSED);
        return;
    }
    // Without a local record the update is skipped, but the player still sees the text.
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        ApplyStorageSpace(*reply, *local);
    }
    BoxGbk(StorageSpaceText(*reply, StorageSpaceGrown(reply->kind)));
}
