#pragma once

// The family message board of the clubhouse: the family's messages six to a page, pinned ones
// first and then by number, larger first; members read, write, reply and search titles; office
// holders pin, unpin and delete. The messages live on the server, so after every change the
// whole list is fetched again. Titles and texts from the server are shown as text.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;

struct FamilyBoardMessage {
    int32_t     id     = 0;
    int32_t     second = 0;
    std::string author;  // GBK, at most 16 bytes
    std::string title;   // GBK, at most 191 bytes
    uint8_t     pinned = 0;
    std::string time;  // "YYYYMMDDhhmm"
};

// Pinned messages first, each group by id, larger first.
std::vector<FamilyBoardMessage> OrderBoardMessages(std::vector<FamilyBoardMessage> messages);

class CMessageBoardDlg : public CDialogBase {
public:
    static constexpr int32_t  ROWS          = 6;
    static constexpr int32_t  PAGE_BUTTONS  = 7;
    static constexpr uint32_t PAGE_ENABLED  = 0xFFBB2077;
    static constexpr uint32_t PAGE_DISABLED = 0xFF9C93A6;
    static constexpr uint32_t PAGE_CURRENT  = 0xFFFFFB8A;

    CMessageBoardDlg();
    ~CMessageBoardDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override {}  // only its own buttons close the board

    void OnPageButton(int32_t button);
    void OnPrevGroup();
    void OnNextGroup();
    void OnRowSelect(int32_t row);
    void OnPin(bool pin);
    void OnDelete();
    void OnRefresh();
    void OnRead(int32_t row);
    void OnWrite();
    void OnReply();
    void OnPost();
    void OnSearchOpen();
    void OnSearch();

    const std::vector<FamilyBoardMessage>& GetShown() const { return m_shown; }
    int32_t                                GetPage() const { return m_page; }
    int32_t                                GetFirstButton() const { return m_firstButton; }

private:
    void                      OnListPart(CMsg& msg);
    void                      OnResult(CMsg& msg);
    void                      OnText(CMsg& msg);
    void                      ShowList(std::vector<FamilyBoardMessage> records);
    void                      FillPage();
    void                      ResetActions();
    void                      RequestList();
    int32_t                   PageCount() const;
    int32_t                   SelectedId() const;
    const FamilyBoardMessage* FindMessage(int32_t id) const;

    std::vector<FamilyBoardMessage> m_all;
    std::vector<FamilyBoardMessage> m_shown;
    std::string                     m_search;
    std::string                     m_openedTitle;
    int32_t                         m_page          = 1;
    int32_t                         m_firstButton   = 1;
    uint8_t                         m_batchComplete = 1;
    uint32_t                        m_refreshStamp  = 0;
};
