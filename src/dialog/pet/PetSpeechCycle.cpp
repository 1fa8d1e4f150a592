/*
 * Plays a timed script of bubble, face, text and sound on a view, driven by one Run call per
 * frame. Start stamps the beginning and arms six one-shot stages. Run measures the elapsed time,
 * fires whichever armed stages are due, and calls Start again once the cycle is over. Start has to
 * come first, because the stages begin unarmed and would otherwise stay silent for the whole first
 * cycle.
 */
#include "dialog/pet/PetSpeechCycle.h"

#include "gamedata/player/PlayerInfo.h"
#include "platform/Clock.h"

void CPetSpeechCycle::Start(uint32_t now) {
    m_start = now;
    m_stages.fill(1);
}

void CPetSpeechCycle::Run(uint32_t now, const CAvatarInfo* pet, IPetSpeechView& view) {
    const uint32_t t      = ClockElapsed(m_start, now);
    const int32_t  h      = pet != nullptr ? pet->hunger : -1;
    const int32_t  m      = pet != nullptr ? pet->mood : -1;
    // Hunger 41..90 is neither hungry nor full, and mood 30..70 neither sad nor glad; a negative
    // value matches nothing.
    const bool     hungry = pet != nullptr && h >= 0 && h <= 40;
    const bool     full   = pet != nullptr && h > 90;
    const bool     sad    = pet != nullptr && m >= 0 && m < 30;
    const bool     glad   = pet != nullptr && m > 70;
    // Each stage runs once a cycle, whether or not its condition holds.
    auto stage = [this](size_t k, bool due) {
        if (!due || m_stages[k] == 0) {
            return false;
        }
        // Disarmed before the caller tests the pet, so stage() must stand left of the && for the
        // stage to be used up.
        m_stages[k] = 0;
        return true;
    };
    if (stage(0, t > 29500) && (hungry || full)) {
        view.ShowBubble(true);
    }
    if (stage(1, t > 30000) && (hungry || full)) {
        view.ShowExpression(hungry ? 0 : 1);
    }
    if (stage(2, t > 35000)) {
        view.ShowExpression(-1);
        if (hungry) {
            view.SetBubbleText("主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
        } else if (full) {
            view.SetBubbleText("吃的好撑，好满足啊！\n主人你真好~");
        }
    }
    // Repeats on each frame of the stretch, after the stages above, so a late frame at 40000 that
    // still fires stages 0 to 2 ends with the bubble hidden.
    if (t > 38000 && t < 59000) {
        view.SetBubbleText(nullptr);
        view.ShowBubble(false);
    }
    if (stage(3, t > 59500) && (sad || glad)) {
        view.ShowBubble(true);
    }
    if (stage(4, t > 60000)) {
        if (sad) {
            view.ShowExpression(2);
            view.PlaySound(SOUND_UNHAPPY);
        } else if (glad) {
            view.ShowExpression(3);
            view.PlaySound(SOUND_HAPPY);
        }
        view.SetBubbleText(nullptr);
    }
    if (stage(5, t > 65000)) {
        view.ShowExpression(-1);
        if (sad) {
            view.SetBubbleText("不开心！\n我要跳宠舞模式啦~ ");
        } else if (glad) {
            view.SetBubbleText("心情真好，\n亲爱的主人，么么~");
        }
    }
    if (t > CYCLE_MS) {
        view.ShowBubble(false);
        view.SetBubbleText(nullptr);
        Start(now);
    }
}
