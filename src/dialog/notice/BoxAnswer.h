#pragma once

// Hands the open message box's answer to its asker. The box may outlive the screen that asked,
// so the answer reaches the owner only while the owner's life token (a shared pointer to itself
// that it drops when it goes) still stands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/Msg.h"
#include "platform/Delegate.h"

// `answer` is a member taking the answer code, or anything callable as (Owner&, int32_t).
template <class Owner, class Answer>
void ListenToMessageBox(const std::shared_ptr<Owner* const>& alive, Answer answer) {
    CNoticeDlg* const box =
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr;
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
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(6, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(text);
    }
    return true;
}

// Asks `text` (GBK) in a box of `kind` that the player did not ask for: it waits behind the
// unasked dialog shown (CUnaskedDialogs), in the places of `asks`. `opened` runs as the box
// opens, so the answer reads the request this box asks and not a later one; nothing opens once
// the owner has gone.
template <class Owner, class Answer>
void AskUnasked(const std::shared_ptr<Owner* const>& alive, CUnaskedDialogs::Kind asks,
                int32_t kind, std::string text, std::function<void(Owner&)> opened, Answer answer) {
    ShowUnasked(asks,
                [weak = std::weak_ptr<Owner* const>(alive), kind, text = std::move(text),
                 opened = std::move(opened), answer]() -> std::weak_ptr<CDialogBase*> {
                    const auto owner = weak.lock();
                    if (owner == nullptr || CDialogBase::UI() == nullptr) {
                        return {};
                    }
                    if (opened != nullptr) {
                        opened(**owner);
                    }
                    CDialogBase::UI()->OpenMessageBox(kind, kind == 0 ? 1 : 0, 0, 0);
                    CDialogBase::UI()->SetMessageString(text);
                    ListenToMessageBox(owner, answer);
                    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
                    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
                });
}

// AskInBox for a request the server pushes: it waits in line (AskUnasked) and its request goes
// into the owner's `kept` as its box opens. False when it does not read or has no question.
template <class Owner, class Request, class Answer>
bool AskUnaskedInBox(const std::shared_ptr<Owner* const>& alive, CUnaskedDialogs::Kind asks,
                     CMsg& msg, bool (*read)(CMsg&, Request&),
                     std::string (*question)(const Request&), Request Owner::*kept, Answer answer) {
    Request request;
    if (!read(msg, request)) {
        return false;
    }
    std::string text = question(request);
    if (text.empty()) {
        return false;
    }
    AskUnasked<Owner>(
        alive, asks, 6, std::move(text), [kept, request](Owner& owner) { owner.*kept = request; },
        answer);
    return true;
}
