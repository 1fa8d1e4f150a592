#pragma once

// The design both wish lists share: rows come from the server a page at a time and stay in a
// page cache for the dialog's life; five page buttons show a group of five page numbers, and
// four buttons move to the first page, the previous and next group and the last group. A reply
// carries no page number, so each request remembers the page it asked for, and its reply is
// filed under that page even when the player has moved on meanwhile.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "dialog/DialogBase.h"

class CMsg;

class CWishPagesDlg : public CDialogBase {
public:
    static constexpr int32_t  PAGE_BUTTONS   = 5;
    static constexpr uint32_t TEXT_BYTES     = 260;  // each text with its NUL
    static constexpr uint32_t COLOUR_NUMBER  = 0xfffffca5;
    static constexpr uint32_t COLOUR_TICKED  = 0xffff7e00;
    static constexpr uint32_t COLOUR_MISSING = 0xffc4c4c4;

    struct Entry {
        std::array<std::string, 3> texts;
    };

    ~CWishPagesDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnPageAck(CMsg& msg);  // 57012 or 57014, rewound
    void OnPageButton(int32_t button);
    void OnFirst();
    void OnPrevious();
    void OnNext();
    void OnLast();

    int32_t PageSize() const { return m_pageSize; }
    int32_t GetSelected() const { return m_selected; }
    int32_t GetFirstPage() const { return m_first; }
    int32_t GetCurrentPage() const { return m_first + m_selected; }
    int32_t GetRowOffset() const { return m_rowOffset; }
    int32_t GetTotal() const { return m_total; }
    int32_t PageCount() const {
        return static_cast<int32_t>((int64_t{m_total} + m_pageSize - 1) / m_pageSize);
    }
    const std::map<int32_t, Entry>& GetCache() const { return m_cache; }

protected:
    struct Names {
        const char*                layout;
        const char*                list;
        const char*                numbers;  // with "%d"
        const char*                previous;
        const char*                next;
        const char*                first;
        const char*                last;
        std::array<const char*, 2> closers;
        uint16_t                   replyId;
    };
    CWishPagesDlg(int32_t pageSize, const Names& names);

    virtual void WriteRequest(CMsg& msg, int32_t page, bool first) const = 0;
    // The reply's head after its result, up to the total; false when it is short.
    virtual bool    ReadTotal(CMsg& msg, int32_t& total) const = 0;
    virtual int32_t ShownColumns() const                       = 0;
    virtual void    OnCreated() {}

private:
    void RequestPage(int32_t page, bool first);
    void ShowPage();
    void FillPage(int32_t page);
    void Tick(int32_t button, bool ticked) const;
    void Number(int32_t firstNumber, bool greyMissing) const;  // buttons read firstNumber.. +4

    const int32_t            m_pageSize;
    const Names              m_names;
    std::map<int32_t, Entry> m_cache;  // key: page × page size + row
    std::deque<int32_t>      m_asked;  // pages requested and not yet answered, oldest first
    int32_t                  m_selected  = 0;
    int32_t                  m_rowOffset = 0;
    int32_t                  m_first     = 0;
    int32_t                  m_total     = 0;
};
