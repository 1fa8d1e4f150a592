#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

volatile sig_atomic_t s_before = 0;  // the last signal the handler there before saw

void NoteBefore(int signo) {
    s_before = signo;
}

// A signal from the session, the terminal or the system is noted for the event loop, not
// acted on; the handler found before comes back afterwards.
TEST(QuitSignals, AreNotedWhileInstalledAndGoBackToTheHandlerFoundAfter) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        struct sigaction before {
        }, previous{};
        before.sa_handler = NoteBefore;
        sigemptyset(&before.sa_mask);
        ASSERT_EQ(sigaction(signo, &before, &previous), 0);
        s_before = 0;
        {
            const CQuitSignals quit;
            EXPECT_EQ(CQuitSignals::Take(), 0);
            ASSERT_EQ(raise(signo), 0);
            EXPECT_EQ(CQuitSignals::Take(), signo);
            EXPECT_EQ(CQuitSignals::Take(), 0) << "taken once";
            ASSERT_EQ(raise(signo), 0);  // left untaken: forgotten with the handler
        }
        EXPECT_EQ(s_before, 0);
        EXPECT_EQ(CQuitSignals::Take(), 0);
        ASSERT_EQ(raise(signo), 0);
        EXPECT_EQ(s_before, signo);
        sigaction(signo, &previous, nullptr);
    }
}

}  // namespace
