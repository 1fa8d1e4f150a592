/*
 * Runs the roommate board: it lists the cached posts, fetches a post's text when a row is clicked,
 * and lets the player write or edit a post or answer one by mail. Clicks send requests and OnMsg
 * hands the replies to the Ack methods, which update the post cache first and then redraw the list
 * from it. A text reply serves both reading and editing, and m_editMode decides which. The editor
 * and the mail window lock the main window "win1" while open, so every way of closing them has to
 * unlock it through CloseEditor.
 */
#include "dialog/cohabit/SearchRoommateDlg.h"

#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/cohabit/CohabitDialogs_local.h"
#include "dialog/mail/MailDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

constexpr uint32_t BOARD_FRIEND_COLOUR = 0xff7a000e;

// Null when the control is missing or is of another type; the callers check for it.
Ctl2D::CCtlReportList* BoardList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(cohabit::Find(name));
}

// 13017 and 13019 on success: the post id, the server's second text and the title, cut to the
// record's fields.
bool ReadPostReply(CMsg& msg, PostRecord& post) {
    std::string text1, title;
    msg.ReadData(&post.postId, 4);
    msg >> text1 >> title;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a roommate post reply without its post; ignored");
        return false;
    }
    // One byte less than the field, which leaves room for the terminator.
    SetText(post.postText1, GbkTruncate(text1, sizeof post.postText1 - 1));
    SetText(post.postText2, GbkTruncate(title, sizeof post.postText2 - 1));
    return true;
}

}  // namespace

CSearchRoommateDlg::CSearchRoommateDlg() {
    SetEffectFlags(true, true, true);
}

CSearchRoommateDlg::~CSearchRoommateDlg() {
    cohabit::CloseDialogLayout(*this, m_ownBox);
}

void CSearchRoommateDlg::Create() {
    // Missing pictures are logged and the board still opens; a missing layout, below, ends the
    // setup before anything is bound.
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the roommate board shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    for (const char* close : {"Close_x", "Close"}) {
        SetCancelControl(cohabit::Bind(close, [this] { Close(); }));
    }
    cohabit::Bind("Launch", [this] { OnLaunch(false); });
    cohabit::Bind("LaunchEdit", [this] { OnLaunch(true); });
    cohabit::Bind("Revert", [this] { OnRevert(); });
    cohabit::Bind("btn_OK", [this] { OnPostOk(); });
    cohabit::Bind("btn_cancel", [this] { OnPostCancel(); });
    cohabit::Bind("SendMail", [this] { OnSendMail(); });
    cohabit::Bind("CloseSend", [this] { CloseMailWindow(); });
    cohabit::Bind("CloseSend1", [this] { CloseMailWindow(); });
    cohabit::Bind("Friend", [this] { OnFriendButton(); });
    // The handler ignores the row it is given: OnPostSelected asks the list for its current
    // selection instead.
    if (Ctl2D::CCtlReportList* const posts = BoardList("CollectList")) {
        posts->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnPostSelected(); }));
    }
    if (Ctl2D::CCtlReportList* const friends = BoardList("FriendList")) {
        friends->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnFriendSelected(row); }));
    }
    cohabit::Show("win_collectioncohabition", false);
    cohabit::Show("WinSendMail", false);
    cohabit::Show("WinMap1", false);
    cohabit::ShowEnable("FriendList", false);
    // Hides NewMailBG0 to NewMailBG16; OnRevert shows the one that fits the player's paper.
    for (int32_t i = 0; i < PAPER_BACKGROUNDS; ++i) {
        cohabit::Show("NewMailBG" + std::to_string(i), false);
    }
    // The three text fields are for display. Revert stays off until a post's text has arrived and
    // the post proves to be someone else's.
    for (const char* readOnly : {"Revert", "LaunchName", "Title", "Info"}) {
        cohabit::Enable(readOnly, false);
    }
    // Just one of the two buttons shows, depending on whether the player already has a post.
    const bool ownPost = g_pPostCache != nullptr && g_pPostCache->hasOwnPost != 0;
    cohabit::Show("LaunchEdit", ownPost);
    cohabit::Show("Launch", !ownPost);
    // Fetched before FillPostList, which copies these frames into the rows.
    m_male   = cohabit::FirstFrame(PIC_MALE);
    m_female = cohabit::FirstFrame(PIC_FEMALE);
    FillPostList();
    FillFriendList();
}

void CSearchRoommateDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // Comes before any read. Despite its name it does not empty the message: the id and the data
    // are still read afterwards.
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_ROOMMATE_POST_TEXT:
            OnPostTextAck(*msg);
            break;
        case MSG_ROOMMATE_POST_CREATED:
            OnCreatePostAck(*msg);
            break;
        case MSG_ROOMMATE_POST_EDITED:
            OnModifyPostAck(*msg);
            break;
        case MSG_MAIL_SENT:
            OnMailSendAck(*msg);
            break;
        // Nothing is read from this message; the names come from g_pFriendNameList, which has to
        // be up to date by now.
        case MSG_FRIEND_LIST:
            FillFriendList();
            break;
        default:
            break;
    }
}

// --- the posts --------------------------------------------------------------------------------

void CSearchRoommateDlg::FillPostList() {
    Ctl2D::CCtlReportList* const list = BoardList("CollectList");
    if (list == nullptr) {
        return;
    }
    // Emptied before the cache is checked, so without a cache the board shows no stale rows.
    list->DeleteAllItems();
    list->UpdateScrollRange();
    if (g_pPostCache == nullptr) {
        return;
    }
    const int32_t count = g_pPostCache->Count();
    for (int32_t i = 0; i < count; ++i) {
        // New posts are added at the cache's end, so it is read backwards: with three posts, rows
        // 0, 1 and 2 take entries 2, 1 and 0.
        const PostRecord* const post = g_pPostCache->GetAt(count - 1 - i);  // newest first
        // An entry that comes back null gets no row, so row numbers and cache positions can drift
        // apart.
        const int32_t           row  = post != nullptr ? list->AddItem("") : -1;
        if (row < 0) {
            continue;
        }
        const TexFrame& picture = post->styleFlag != 0 ? m_male : m_female;
        // Texture 0 means the frame was not loaded; the row then goes without a picture but keeps
        // its texts.
        if (picture.texture != 0) {
            const DevRect rect{picture.left, picture.top, picture.right, picture.bottom};
            list->SetCellPicture(row, 1, picture.texture, &rect, true);
        }
        list->SetItemData(row, post->postId);  // a row finds its post by id
        list->SetItemText(row, 2, post->posterName);
        list->SetItemText(row, 3, post->postText1);
        list->SetItemText(row, 4, post->postText2);
    }
    list->UpdateScrollRange();
}

PostRecord* CSearchRoommateDlg::SelectedPost() const {
    if (m_hasSelection == 0 || g_pPostCache == nullptr) {
        return nullptr;
    }
    // Only the id is filled in, as that is what the search goes by. The result may be null if the
    // post has left the cache since it was selected.
    PostRecord key;
    key.postId = m_selectedPost;
    return g_pPostCache->Find(key);
}

void CSearchRoommateDlg::OnPostSelected() {
    const Ctl2D::CCtlReportList* const list = BoardList("CollectList");
    if (list == nullptr || list->GetCurSel() < 0 || g_pPostCache == nullptr) {
        return;
    }
    // By the row's id, not its place: the cache may have grown since the list was filled.
    PostRecord key;
    if (!list->GetItemData(list->GetCurSel(), &key.postId)) {
        return;
    }
    const PostRecord* const post = g_pPostCache->Find(key);
    if (post == nullptr) {
        return;
    }
    m_selectedPost = post->postId;
    m_hasSelection = 1;
    if (post->postId < 0) {
        m_ownBox = cohabit::Box("征集贴信息错误！");
        return;
    }
    // Asks for the body alone; name and title are in the cache already. The answer arrives in
    // OnPostTextAck.
    CMsg request(MSG_ROOMMATE_POST_TEXT_REQUEST);
    request.WriteData(&post->postId, 4);
    GameSend(request, 1);
}

void CSearchRoommateDlg::OnPostTextAck(CMsg& msg) {
    // Switched off first, so that every early return below leaves the answer button off. Just the
    // last line can turn it on again.
    cohabit::Enable("Revert", false);
    int32_t     result = 0;
    std::string content;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || result != 0) {
        return;  // the board stays as it was
    }
    msg >> content;
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a roommate post's text came short; ignored");
        return;
    }
    content = GbkTruncate(content, CONTENT_BYTES);
    // The request came from "LaunchEdit", so the text goes into the editor. The title is not in
    // the reply and is taken from the cached own post, where postText2 holds it.
    if (m_editMode != 0) {
        const std::string title =
            g_pPostCache != nullptr ? std::string(TextOf(g_pPostCache->ownPost.postText2)) : "";
        cohabit::SetEditText("CollectTitle", title);
        cohabit::SetEditText("collectInfo", content);
        OpenEditor();
        return;
    }
    // Looked up again, because the cache may have changed while the reply was on its way.
    const PostRecord* const post = SelectedPost();
    if (post == nullptr) {
        return;
    }
    SetShownText("LaunchName", post->posterName);
    SetShownText("Title", post->postText2);
    SetShownText("Info", content);
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Ownership is judged by nickname, since the record is not compared by any player id here.
    // Without a local player record the post counts as someone else's.
    const bool own = local != nullptr && TextOf(local->nickname) == TextOf(post->posterName);
    cohabit::Enable("Revert", !own);  // no answer to one's own post
}

// --- the post editor --------------------------------------------------------------------------

void CSearchRoommateDlg::OpenEditor() {
    cohabit::Show("win_collectioncohabition", true);
    cohabit::Enable("win1", false);
}

// Also used by the mail window's closing paths, for the sake of unlocking "win1".
void CSearchRoommateDlg::CloseEditor() {
    cohabit::Show("win_collectioncohabition", false);
    cohabit::Enable("win1", true);
}

void CSearchRoommateDlg::OnLaunch(bool edit) {
    if (!edit) {
        OpenEditor();
        cohabit::SetEditText("CollectTitle", "");
        cohabit::SetEditText("collectInfo", "");
        return;
    }
    // A negative id stands for no own post, and so does a missing cache.
    const int32_t own = g_pPostCache != nullptr ? g_pPostCache->ownPost.postId : -1;
    if (own < 0) {
        m_ownBox   = cohabit::Box("征集贴信息错误！");
        m_editMode = 0;
        return;
    }
    // The editor does not open yet: OnPostTextAck opens it once the current text has come, guided
    // by the mode set below.
    CMsg request(MSG_ROOMMATE_POST_TEXT_REQUEST);
    request.WriteData(&own, 4);
    GameSend(request, 1);
    m_editMode = 1;
}

void CSearchRoommateDlg::OnPostOk() {
    const std::string title   = cohabit::EditText("CollectTitle");
    const std::string content = cohabit::EditText("collectInfo");
    // An empty title or text returns before CloseEditor, so the editor stays open and the other
    // field keeps what was typed.
    if (title.empty()) {
        m_ownBox = cohabit::Box("帖子标题不能为空");
        return;
    }
    if (content.empty()) {
        m_ownBox = cohabit::Box("帖子内容不能为空");
        return;
    }
    CloseEditor();
    // Limits are in bytes, not characters. A Chinese character takes two bytes in GBK, so 40 bytes
    // hold 20 of them.
    if (title.size() > TITLE_BYTES || content.size() > CONTENT_BYTES) {
        m_ownBox = cohabit::Box("征集贴标题或者内容超过指定长度！");
        return;
    }
    // Both messages carry the same two strings and no post id; the message id alone tells an edit
    // from a new post.
    CMsg post(m_editMode != 0 ? MSG_ROOMMATE_POST_EDIT : MSG_ROOMMATE_POST_CREATE);
    post << title << content;
    GameSend(post, 1);
    m_editMode = 0;
}

void CSearchRoommateDlg::OnPostCancel() {
    CloseEditor();
    // Without this reset, the text reply for the next clicked row would open the editor instead of
    // showing the post.
    m_editMode = 0;
}

void CSearchRoommateDlg::OnCreatePostAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a roommate post creation reply without its code; ignored");
        return;
    }
    if (result != 0) {
        // A refusal leaves the cache and the buttons untouched.
        m_ownBox = cohabit::Box(result == -1  ? "数据库错误"
                                : result == 1 ? "失败，玩家已经有征集帖子"
                                              : "未知错误");
        return;
    }
    PostRecord post;
    // The cache is tested after the read, so a malformed reply is logged in either case.
    if (!ReadPostReply(msg, post) || g_pPostCache == nullptr) {
        return;
    }
    // The reply names neither poster nor gender, so both are filled in from the local player.
    // Without them the new row would have no name and would fall back on the picture for flag 0.
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        SetText(post.posterName, GbkTruncate(TextOf(local->nickname), NAME_BYTES));
        post.styleFlag = local->gender;
    }
    // The cache has to be complete before FillPostList reads it. From here on the player has a
    // post, so the launch button gives way to the edit button.
    g_pPostCache->hasOwnPost = 1;
    g_pPostCache->ownPost    = post;
    g_pPostCache->Add(post);
    FillPostList();
    cohabit::Show("LaunchEdit", true);
    cohabit::Show("Launch", false);
}

void CSearchRoommateDlg::OnModifyPostAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad() || result != 0) {
        return;  // the board stays as it was
    }
    PostRecord post;
    if (!ReadPostReply(msg, post) || g_pPostCache == nullptr) {
        return;
    }
    // Copied field by field: the reply lacks the poster's name and the style flag, and assigning
    // the whole record would blank them.
    PostRecord& own = g_pPostCache->ownPost;
    own.postId      = post.postId;
    SetText(own.postText1, TextOf(post.postText1));
    SetText(own.postText2, TextOf(post.postText2));
    // Out and in again at the end: the edited post heads the list.
    g_pPostCache->Remove(own);
    g_pPostCache->Add(own);
    FillPostList();
}

// --- the mail window --------------------------------------------------------------------------

void CSearchRoommateDlg::OnRevert() {
    cohabit::ShowEnable("WinSendMail", true);
    cohabit::Enable("win1", false);
    cohabit::Show("win_collectioncohabition", false);
    m_mailKind   = 0;
    // Decides which background shows and, in OnSendMail, which paper number goes out with the
    // mail.
    m_paperIndex = CMailDlg::LocalPaperIndex();
    for (int32_t i = 0; i < PAPER_BACKGROUNDS; ++i) {
        cohabit::Show("NewMailBG" + std::to_string(i), i == m_paperIndex);
    }
    // Fills in the poster as the recipient; the player can still change it or pick a friend.
    if (const PostRecord* const post = SelectedPost()) {
        cohabit::SetEditText("EditMailAddress", post->posterName);
    }
}

void CSearchRoommateDlg::OnSendMail() {
    const std::string recipient = GbkTruncate(cohabit::EditText("EditMailAddress"), NAME_BYTES);
    if (recipient.empty()) {
        m_ownBox = cohabit::Box("收件人不能为空");
        return;
    }
    CWordFilter       filter;
    const std::string title = GbkTruncate(cohabit::EditText("EditMailTitle"), TITLE_BYTES);
    // A title the filter would alter is refused, so the player has to reword it. The text below is
    // sent in its filtered form without a notice.
    if (filter.Filter(title) != title) {
        m_ownBox = cohabit::Box("邮件主题包含非法字符，请重新输入");
        return;
    }
    const std::string text =
        filter.Filter(GbkTruncate(cohabit::EditText("EditMailText"), MAIL_TEXT_BYTES));
    // Index 0 stays 0 and the others move up by two: 1 becomes 3, and 16 becomes 18.
    const int32_t paper = m_paperIndex != 0 ? m_paperIndex + 2 : 0;
    CMsg          mail(MSG_MAIL_SEND);
    mail << recipient << title << text;
    mail.WriteData(&paper, 4);
    GameSend(mail, 1);
    // Goes out right behind the mail, without waiting for its result.
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

void CSearchRoommateDlg::OnMailSendAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a mail send result without its code; ignored");
        return;
    }
    switch (result) {
        // Success is the one case that closes the window and clears the fields. After a refusal
        // everything typed stays, ready to be corrected.
        case 0:
            m_ownBox = cohabit::Box("邮件已发送");
            cohabit::ShowEnable("WinSendMail", false);
            // Called for unlocking "win1", which OnRevert had disabled.
            CloseEditor();
            for (const char* field : {"EditMailAddress", "EditMailTitle", "EditMailText"}) {
                cohabit::SetEditText(field, "");
            }
            break;
        case 1:
            m_ownBox = cohabit::Box("邮件发送失败,收件人昵称不正确");
            break;
        case 2:
            m_ownBox = cohabit::Box("信件Title或内容过长");
            break;
        case 4:
            m_ownBox = cohabit::Box("发送失败，对方信箱已满");
            break;
        case -1:
            m_ownBox = cohabit::Box("非族长不能使用此功能");
            break;
        // Codes not listed above, 3 among them, pass without a notice.
        default:
            break;
    }
}

// Keeps the typed fields, unlike a successful send; the next OnRevert replaces just the address.
void CSearchRoommateDlg::CloseMailWindow() {
    cohabit::Show("WinSendMail", false);
    CloseEditor();
}

void CSearchRoommateDlg::FillFriendList() {
    Ctl2D::CCtlReportList* const list = BoardList("FriendList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    // Without a name list the control is simply left empty.
    if (g_pFriendNameList != nullptr) {
        for (const std::string& name : g_pFriendNameList->GetNames()) {
            const int32_t row = list->AddItem("");
            list->SetItemText(row, 0, name.c_str(), 0, BOARD_FRIEND_COLOUR);
        }
    }
    list->UpdateScrollRange();
}

void CSearchRoommateDlg::OnFriendButton() {
    // The open state is read from the control itself instead of a flag, so it stays right when
    // OnFriendSelected closes the list. Hidden or disabled both count as closed.
    if (cohabit::IsVisible("FriendList") && cohabit::IsEnabled("FriendList")) {
        cohabit::Show("WinMap1", false);
        cohabit::ShowEnable("FriendList", false);
    } else {
        cohabit::Show("WinMap1", true);
        cohabit::ShowEnable("FriendList", true);
    }
}

void CSearchRoommateDlg::OnFriendSelected(int32_t row) {
    const Ctl2D::CCtlReportList* const list = BoardList("FriendList");
    std::string                        name;
    // A row without a readable cell changes nothing and leaves the list open.
    if (list == nullptr || !list->GetCellText(row, 0, &name)) {
        return;
    }
    cohabit::SetEditText("EditMailAddress", name);
    cohabit::ShowEnable("FriendList", false);
    // The list closes here without a click on its button, so the button's checked state has to be
    // cleared by hand.
    cohabit::Check("Friend", false);
    cohabit::Show("WinMap1", false);
}

// Accepts either kind of control, so the layout may use a label or an edit box for a field. A
// missing control or one of another type is passed over.
void CSearchRoommateDlg::SetShownText(const std::string& name, const std::string& gbk) const {
    Ctl2D::CCtlEventSink* const control = cohabit::Find(name);
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(gbk);
    } else if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(control)) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}
