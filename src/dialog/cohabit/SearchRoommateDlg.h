#pragma once

// The roommate-search board: the posts of players who look for a partner for a shared house,
// newest first, from the post cache the hall fills (13013). A row asks for the post's text
// (13014); the player posts a notice of his own or edits it (13016, 13018) and answers another's
// post by mail (6004).
//
// The one rule: the selected post is kept by its id and looked up at use, since the cache grows
// (13013, 13017, 13019) while the board is open.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "system/TextureMgr.h"

class CMsg;
struct PostRecord;
namespace Ctl2D {
class CCtlReportList;
}

class CSearchRoommateDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "CohabitDlg\\CohabitCollectDlg\\SearchRoommate.xml";
    static constexpr const char* PICTURES    = "CohabitDlg\\CohabitCollectDlg\\";
    static constexpr const char* PIC_MALE    = "CohabitDlg\\CohabitCollectDlg\\SearchRoommate15.an";
    static constexpr const char* PIC_FEMALE  = "CohabitDlg\\CohabitCollectDlg\\SearchRoommate16.an";
    static constexpr size_t      TITLE_BYTES = 40;
    static constexpr size_t      CONTENT_BYTES     = 150;
    static constexpr size_t      NAME_BYTES        = 16;
    static constexpr size_t      MAIL_TEXT_BYTES   = 400;
    static constexpr int32_t     PAPER_BACKGROUNDS = 17;

    CSearchRoommateDlg();
    ~CSearchRoommateDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    // Controls and replies, named after what they answer.
    void OnPostSelected();     // "CollectList"'s current selection
    void OnLaunch(bool edit);  // "Launch" (false) or "LaunchEdit" (true)
    void OnPostOk();           // the editor's "btn_OK"
    void OnPostCancel();       // the editor's "btn_cancel"
    void OnRevert();
    void OnSendMail();
    void CloseMailWindow();  // "CloseSend", "CloseSend1"
    void OnFriendButton();
    void OnFriendSelected(int32_t row);
    void OnPostTextAck(CMsg& msg);    // 13015
    void OnCreatePostAck(CMsg& msg);  // 13017
    void OnModifyPostAck(CMsg& msg);  // 13019
    void OnMailSendAck(CMsg& msg);    // 6005

    bool    IsEditMode() const { return m_editMode != 0; }
    int32_t GetSelectedPostId() const { return m_selectedPost; }  // -1: none
    uint8_t GetPaperIndex() const { return m_paperIndex; }

private:
    void        FillPostList();
    void        FillFriendList();
    PostRecord* SelectedPost() const;
    void        OpenEditor();
    void        CloseEditor();
    void        SetShownText(const std::string& name, const std::string& gbk) const;

    uint8_t                     m_editMode     = 0;
    int32_t                     m_selectedPost = -1;  // a post id; looked up in the cache at use
    uint8_t                     m_hasSelection = 0;
    uint8_t                     m_paperIndex   = 0;
    uint8_t                     m_mailKind     = 0;
    TexFrame                    m_male;
    TexFrame                    m_female;
    std::weak_ptr<CDialogBase*> m_ownBox;  // the last box this dialog opened
};
