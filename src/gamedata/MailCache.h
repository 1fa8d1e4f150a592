#pragma once

// The player's mails as the mail list reply gave them, keyed by mail id, in arrival order: a
// mail put again moves to the end and keeps only its newest copy. The screens that read the
// list put mails in; the mail dialog reads them out. Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>

class CMsg;

struct MailRecord {
    int32_t mailId         = -1;
    char    senderName[17] = {};
    char    shortText[41]  = {};  // the title
    char    date[21]       = {};  // when it was sent, as the server writes it; the list's third text
    char    longText[422]  = {};  // the mail's own text, which the mail list does not carry
    uint8_t isRead         = 0;   // 0: not read yet
    int32_t value          = 0;   // 1000000..1009999: a pet code
    uint8_t mailExtra[80]  = {};  // the mail dialog's; only copied here
};

class CMailCache;
inline CMailCache* g_pMailCache = nullptr;

class CMailCache {
public:
    using Iterator = std::list<MailRecord>::iterator;

    CMailCache();
    ~CMailCache();
    CMailCache(const CMailCache&)            = delete;
    CMailCache& operator=(const CMailCache&) = delete;
    void        Detach();  // clears the global pointer alone

    MailRecord* Put(const MailRecord& mail);  // replaces a mail of the same id, at the end
    MailRecord* Find(int32_t mailId);
    void        Remove(int32_t mailId);
    void        Clear();
    // A walk in arrival order; the iterator is the caller's. Null after the last.
    MailRecord* First(Iterator& it);
    MailRecord* Next(Iterator& it);
    size_t      Count() const { return m_mails.size(); }

private:
    std::list<MailRecord> m_mails;
};

// The mail list (6001) put into the cache, whole or not at all; whether any of its mails is
// unread. Nullopt, logged, for a short list or one that promises more mails than its body holds.
std::optional<bool> PutMailList(CMsg& msg);
