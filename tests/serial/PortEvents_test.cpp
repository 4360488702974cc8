// The hand-over of the port's events: what is queued reaches the owner in order and exactly
// once, errors and the failure in their place among the bytes, and a write, close or reopen
// from inside the owner's call drops the rest of the run, for owners that take runs and for
// owners that take single bytes.
#include "SerialTestSupport.h"
#include "serial/PortEvents.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace serialtest;

namespace {

// Takes runs itself, up to and including the first 'c' (as the link controller stops at a
// completed reply), or with byByte through the default that uses one byte. Records the runs
// offered, every byte used and every report, in one log. act runs after each byte used.
class RunOwner : public IComPortOwner {
public:
    explicit RunOwner(bool byByte = false) : m_byByte(byByte) {}
    std::ptrdiff_t OnSerialBytes(const char* data, std::ptrdiff_t size) override {
        offers.emplace_back(data, size);
        if (m_byByte)
            return IComPortOwner::OnSerialBytes(data, size);
        for (std::ptrdiff_t i = 0; i < size; ++i) {
            Use(static_cast<unsigned char>(data[i]));
            if (data[i] == 'c')
                return i + 1;
        }
        return size;
    }
    void OnSerialByte(unsigned char byte) override { Use(byte); }
    void OnPortError(const PortError& error) override {
        log += QByteArray("[") + error.operation + QByteArray::number(error.systemError) + "]";
    }
    void OnPortFailure() override {
        ++failures;
        log += "[failure]";
    }
    serial::PortEventContext* PortEventContext() override { return &portContext; }

    QObject context;
    QtPortContext portContext{&context};
    std::vector<QByteArray> offers;
    QByteArray used;
    QByteArray log; // bytes used and reports, in order
    int failures = 0;
    std::function<void(unsigned char)> act;

private:
    void Use(unsigned char byte) {
        used.append(static_cast<char>(byte));
        log.append(static_cast<char>(byte));
        if (act)
            act(byte);
    }
    bool m_byByte;
};

void Push(serial::PortEvents& events, std::uint64_t period, const QByteArray& bytes) {
    events.PushBytes(period, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size()));
}

void Settle() {
    SpinFor(std::chrono::milliseconds(20));
}

TEST(PortEvents, QueuedBytesArriveAsOneRunInOrderWithTheReportsInTheirPlace) {
    for (const bool byByte : {false, true}) {
        SCOPED_TRACE(byByte ? "single bytes" : "runs");
        const auto events = serial::PortEvents::Create();
        RunOwner owner(byByte);
        const std::uint64_t period = events->Attach(&owner);
        Push(*events, period, "ab");
        Push(*events, period, QByteArray("d\0f", 3));
        ASSERT_TRUE(WaitUntil([&] { return owner.used.size() == 5; }));
        Push(*events, period, "gh");
        events->PushError(period, {"ReadFile()", 5});
        Push(*events, period, "ij");
        events->PushFailure(period);
        events->PushFailure(period); // once per period
        ASSERT_TRUE(WaitUntil([&] { return owner.failures == 1; }));
        Settle();
        EXPECT_EQ(owner.log, QByteArray("abd\0fgh[ReadFile()5]ij[failure]", 31));
        EXPECT_EQ(owner.failures, 1);
        if (!byByte) {
            EXPECT_EQ(owner.offers, (std::vector<QByteArray>{QByteArray("abd\0f", 5), "gh", "ij"}));
        }
        events->Detach();
    }
}

TEST(PortEvents, WhatTheOwnerDoesInsideARunDecidesTheRest) {
    struct Case {
        const char* name;
        // Done at the byte 'c' of "abcdef"; returns what the same queue pushes afterwards.
        std::function<void(serial::PortEvents&, std::uint64_t period, RunOwner& next)> act;
        QByteArray used;     // by the first owner, at the end
        QByteArray nextUsed; // by the owner of a new period
    };
    const Case cases[] = {
        {"nothing: the run goes on", [](auto&, auto, auto&) {}, "abcdefxy", ""},
        // A write purges the queues: the rest of the run is dropped, later bytes come.
        {"write", [](auto& e, auto period, auto&) { e.Discard(period); }, "abcxy", ""},
        // Reports queued before the write stay.
        {"write after an error",
         [](auto& e, auto period, auto&) {
             e.PushError(period, {"WriteFile()", 9});
             e.Discard(period);
         },
         "abcxy", ""},
        {"close", [](auto& e, auto, auto&) { e.Detach(); }, "abc", ""},
        {"reopen", [](auto& e, auto, auto& next) { Push(e, e.Attach(&next), "new"); }, "abc",
         "new"},
        // The new period's bytes are delivered inside the old owner's call, as a modal box's
        // event loop does; the old run still ends when that inner delivery has returned.
        {"reopen and deliver inside the call",
         [](auto& e, auto, auto& next) {
             Push(e, e.Attach(&next), "new");
             ASSERT_TRUE(WaitUntil([&] { return next.used == "new"; }));
         },
         "abc", "new"},
    };
    for (const auto& c : cases) {
        for (const bool byByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byByte ? ", single bytes" : ", runs"));
            const auto events = serial::PortEvents::Create();
            RunOwner owner(byByte);
            RunOwner next;
            const std::uint64_t period = events->Attach(&owner);
            owner.act = [&](unsigned char byte) {
                if (byte == 'c')
                    c.act(*events, period, next);
            };
            Push(*events, period, "abcdef");
            ASSERT_TRUE(WaitUntil([&] { return owner.used.contains('c'); }));
            Push(*events, period, "xy");
            Settle();
            EXPECT_EQ(owner.used, c.used);
            EXPECT_EQ(next.used, c.nextUsed);
            EXPECT_EQ(next.offers.size(), c.nextUsed.isEmpty() ? 0u : 1u);
            events->Detach();
        }
    }
}

TEST(PortEvents, BytesPurgedOrDetachedBeforeTheDrainReachNobody) {
    const auto events = serial::PortEvents::Create();
    RunOwner owner;
    std::uint64_t period = events->Attach(&owner);
    Push(*events, period, "old");
    events->Discard(period);
    Push(*events, period, "kept");
    ASSERT_TRUE(WaitUntil([&] { return owner.used == "kept"; }));

    Push(*events, period, "gone");
    events->PushError(period, {"ReadFile()", 5});
    events->Detach();
    Push(*events, period, "late"); // of the ended period
    period = events->Attach(&owner);
    Push(*events, period, "fresh");
    ASSERT_TRUE(WaitUntil([&] { return owner.used == "keptfresh"; }));
    Settle();
    EXPECT_EQ(owner.offers, (std::vector<QByteArray>{"kept", "fresh"}));
    EXPECT_EQ(owner.log, "keptfresh");
    events->Detach();
}

// The owner's context ends either way (its Qt object goes, or the context object itself goes
// first, as the link controller's member does): queued bytes and later pushes reach nobody, and
// the queue serves a new owner afterwards.
TEST(PortEvents, TheEndOfTheContextEndsThePeriodAndRefusesLaterPosts) {
    struct Ending {
        const char* name;
        bool receiverFirst;
    };
    for (const Ending e : {Ending{"the Qt object goes", true}, Ending{"the context goes", false}}) {
        SCOPED_TRACE(e.name);
        const auto events = serial::PortEvents::Create();
        struct Owner : RunOwner {
            std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
            std::unique_ptr<QtPortContext> ctx = std::make_unique<QtPortContext>(receiver.get());
            serial::PortEventContext* PortEventContext() override { return ctx.get(); }
        };
        Owner owner;
        const std::uint64_t period = events->Attach(&owner);
        Push(*events, period, "queued");
        if (e.receiverFirst)
            owner.receiver.reset();
        else
            owner.ctx.reset();
        Push(*events, period, "late");
        events->PushFailure(period);
        Settle();
        EXPECT_EQ(owner.log, "");
        if (owner.ctx) {
            // An ended context refuses posts and watches.
            EXPECT_FALSE(owner.ctx->Post([] {}));
            EXPECT_FALSE(owner.ctx->Watch(events));
        }

        RunOwner next;
        Push(*events, events->Attach(&next), "fresh");
        ASSERT_TRUE(WaitUntil([&] { return next.used == "fresh"; }));
        events->Detach();
    }
}

TEST(PortEvents, TheDefaultOwnerUsesOneByteAtATime) {
    RunOwner owner(true);
    EXPECT_EQ(owner.OnSerialBytes("xyz", 3), 1);
    EXPECT_EQ(owner.used, "x");
}

} // namespace
