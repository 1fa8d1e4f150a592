/*
 * Keeps the mails in a std::list, so the pointers that Put, Find, First and Next hand out survive
 * other mails coming and going; removing the mail itself ends them.
 */
#include "MailCache.h"

#include <algorithm>

CMailCache::CMailCache() {
    g_pMailCache = this;
}

CMailCache::~CMailCache() {
    Detach();
}

void CMailCache::Detach() {
    // Another cache may have taken the pointer over since; it is left alone then.
    if (g_pMailCache == this) {
        g_pMailCache = nullptr;
    }
}

MailRecord* CMailCache::Put(const MailRecord& mail) {
    Remove(mail.mailId);
    return &m_mails.emplace_back(mail);
}

MailRecord* CMailCache::Find(int32_t mailId) {
    const auto it = std::find_if(m_mails.begin(), m_mails.end(),
                                 [&](const MailRecord& m) { return m.mailId == mailId; });
    return it != m_mails.end() ? &*it : nullptr;
}

void CMailCache::Remove(int32_t mailId) {
    std::erase_if(m_mails, [&](const MailRecord& m) { return m.mailId == mailId; });
}

void CMailCache::Clear() {
    m_mails.clear();
}

MailRecord* CMailCache::First(Iterator& it) {
    it = m_mails.begin();
    return it != m_mails.end() ? &*it : nullptr;
}

MailRecord* CMailCache::Next(Iterator& it) {
    // Tests for the end before stepping, since incrementing an end iterator is undefined.
    if (it == m_mails.end() || ++it == m_mails.end()) {
        return nullptr;
    }
    return &*it;
}
