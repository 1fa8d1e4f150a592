#pragma once

// Hands the open message box's answer to its asker. The box may outlive the screen that asked,
// so the answer reaches the owner only while the owner's life token (a shared pointer to itself
// that it drops when it goes) still stands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MrvUIMgr.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/Msg.h"
#include "platform/Delegate.h"

// `answer` is a member taking the answer code, or anything callable as (Owner&, int32_t).
template <class Owner, class Answer>
void ListenToMessageBox(const std::shared_ptr<Owner* const>& alive, Answer answer) {
    CNoticeDlg* const box = g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->GetMessageBox() : nullptr;
    if (box == nullptr) {
        return;
    }
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([weak = std::weak_ptr<Owner* const>(alive), answer](int32_t code) {
            if (const auto owner = weak.lock()) {
                std::invoke(answer, **owner, code);
            }
        }));
}

// Reads a request with `read` and asks its `question` in an answer box (kind 6), keeping the
// request in `kept` for the answer; false, asking nothing, when it does not read or has no
// question.
template <class Request>
bool AskInBox(CMsg&    msg, bool (*read)(CMsg&, Request&), std::string (*question)(const Request&),
              Request& kept) {
    Request request;
    if (!read(msg, request)) {
        return false;
    }
    const std::string text = question(request);
    if (text.empty()) {
        return false;
    }
    kept = request;
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->OpenMessageBox(6, 0, 0, 0);
        g_pMrvUIMgr->SetMessageString(text);
    }
    return true;
}
