// Termination signals reach the event loop as a Qt signal, and the process goes on.
#include "common/TerminationSignals.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndEndsNothingByItself) {
    CTerminationSignals watcher;
    ASSERT_TRUE(watcher.Installed());
    QSignalSpy spy(&watcher, &CTerminationSignals::Terminate);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(spy.wait(2000)) << signal;
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), signal);
    }
    EXPECT_EQ(watcher.Received(), SIGTERM); // the first one
    EXPECT_EQ(CTerminationSignals::ExitStatus(SIGINT), 130);
    EXPECT_EQ(CTerminationSignals::ExitStatus(SIGTERM), 143);
    EXPECT_EQ(CTerminationSignals::ExitStatus(SIGHUP), 129);
}

} // namespace
