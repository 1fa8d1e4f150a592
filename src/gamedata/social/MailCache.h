#pragma once

// The player's mails as the mail list reply gave them, keyed by mail id, in arrival order: a
// mail put again moves to the end and keeps only its newest copy. The screens that read the
// list put mails in; the mail dialog reads them out. Main thread only.
//
// Its one rule: no cost grows with the mails held. Ids are found through an index, and past
// MAIL_CACHE_LIMIT the oldest mail goes, so a server that sends list after list of new mails
// cannot make a frame slow or the cache large.

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

class CMsg;

// A mail has no attachment.
constexpr int32_t MAIL_NO_ATTACHMENT = 0x7fffffff;

// A mailbox shows a few hundred mails at most, and one list (6001) carries at most 5,461 of the
// least size; twice that is far beyond any real mailbox and still only about 7 MB of records.
constexpr size_t MAIL_CACHE_LIMIT = 10000;

// One mail: the list (6001) gives the head, its content (6003) the rest once read.
struct MailRecord {
    int32_t  mailId         = -1;
    char     senderName[17] = {};
    char     shortText[41]  = {};                  // the title
    char     longText[422]  = {};                  // the third text; the list shows it in its third column
    char     text[401]      = {};                  // the mail's own text, from its content
    uint8_t  isRead         = 0;                   // 0: not read yet
    int32_t  attachCode     = MAIL_NO_ATTACHMENT;  // item code; 1000000..1009999 a partner
    uint8_t  hasContent     = 0;                   // the content below has arrived
    uint16_t attachWord     = 0;                   // the content's, kept as given
    char     attachText[21] = {};                  // the content's, kept as given
    uint8_t  attachByte     = 0;                   // the content's, kept as given
    char     attachName[51] = {};                  // shown under the preview
    uint16_t attachLevel    = 0;                   // the level it needs
    uint8_t  kind           = 0;                   // paper, bill or request; see the mail dialog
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

    // Replaces a mail of the same id, at the end; past the limit the oldest mail goes.
    MailRecord* Put(const MailRecord& mail);
    MailRecord* Find(int32_t mailId);
    void        Remove(int32_t mailId);
    void        Clear();
    // A walk in arrival order; the iterator is the caller's. Null after the last.
    MailRecord* First(Iterator& it);
    MailRecord* Next(Iterator& it);
    size_t      Count() const { return m_mails.size(); }

private:
    std::list<MailRecord>                 m_mails;
    std::unordered_map<int32_t, Iterator> m_byId;
    bool                                  m_limitLogged = false;
};

// The mail list (6001) put into the cache, whole or not at all; whether any of its mails is
// unread. Nullopt, logged, for a short list or one that promises more mails than its body holds.
// Every screen that asks for the list stores it through here before its dialogs see it.
std::optional<bool> PutMailList(CMsg& msg);

// The content of a mail (6003, after its id and result) into the record: false, logged, and the
// record untouched when the body is short.
bool ReadMailContent(CMsg& msg, MailRecord& mail);
