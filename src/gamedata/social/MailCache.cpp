#include "MailCache.h"

#include <iterator>
#include <vector>

#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

// The least bytes of one mail on the wire.
constexpr size_t MAIL_MIN_BYTES = 4 + 1 + 1 + 1 + 4 + 1;

}  // namespace

CMailCache::CMailCache() {
    g_pMailCache = this;
}

CMailCache::~CMailCache() {
    Detach();
}

void CMailCache::Detach() {
    if (g_pMailCache == this) {
        g_pMailCache = nullptr;
    }
}

MailRecord* CMailCache::Put(const MailRecord& mail) {
    const auto known = m_byId.find(mail.mailId);
    if (known != m_byId.end()) {
        // The node moves to the end with the new copy; the index keeps pointing at it.
        m_mails.splice(m_mails.end(), m_mails, known->second);
        *known->second = mail;
        return &*known->second;
    }
    if (m_mails.size() >= MAIL_CACHE_LIMIT) {
        if (!m_limitLogged) {
            MRV_LOG_WARNING(
                "the mail cache holds %zu mails, far beyond any mailbox; the oldest "
                "make room for the newest",
                m_mails.size());
            m_limitLogged = true;
        }
        m_byId.erase(m_mails.front().mailId);
        m_mails.pop_front();
    }
    m_mails.push_back(mail);
    const Iterator added = std::prev(m_mails.end());
    m_byId.emplace(mail.mailId, added);
    return &*added;
}

MailRecord* CMailCache::Find(int32_t mailId) {
    const auto it = m_byId.find(mailId);
    return it != m_byId.end() ? &*it->second : nullptr;
}

void CMailCache::Remove(int32_t mailId) {
    const auto it = m_byId.find(mailId);
    if (it == m_byId.end()) {
        return;
    }
    m_mails.erase(it->second);
    m_byId.erase(it);
}

void CMailCache::Clear() {
    m_mails.clear();
    m_byId.clear();
    m_limitLogged = false;
}

MailRecord* CMailCache::First(Iterator& it) {
    it = m_mails.begin();
    return it != m_mails.end() ? &*it : nullptr;
}

MailRecord* CMailCache::Next(Iterator& it) {
    if (it == m_mails.end() || ++it == m_mails.end()) {
        return nullptr;
    }
    return &*it;
}

std::optional<bool> PutMailList(CMsg& msg) {
    int32_t count  = 0;
    uint8_t unused = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, unused);
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * MAIL_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("mail list promises %d mails in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<MailRecord> mails(static_cast<size_t>(count));
    for (MailRecord& mail : mails) {
        msg.ReadData(&mail.mailId, 4);
        msg >> mail.senderName >> mail.shortText >> mail.longText;
        msg.ReadData(&mail.attachCode, 4);
        MsgReadByte(msg, mail.isRead);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("mail list of %d mails came short; ignored", count);
        return std::nullopt;
    }
    bool unread = false;
    for (const MailRecord& mail : mails) {
        if (g_pMailCache != nullptr) {
            g_pMailCache->Put(mail);
        }
        unread = unread || mail.isRead == 0;
    }
    return unread;
}

bool ReadMailContent(CMsg& msg, MailRecord& mail) {
    MailRecord read = mail;
    msg >> read.text;
    msg.ReadData(&read.attachCode, 4);
    msg.ReadData(&read.attachWord, 2);
    msg >> read.attachText;
    MsgReadByte(msg, read.attachByte);
    msg >> read.attachName;
    msg.ReadData(&read.attachLevel, 2);
    MsgReadByte(msg, read.kind);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the content of mail %d came short; ignored", mail.mailId);
        return false;
    }
    read.hasContent = 1;
    mail            = read;
    return true;
}
