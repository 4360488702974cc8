// The hand-over of received bytes in runs: what is queued reaches the owner as contiguous runs,
// in order and exactly once, and a write, close or reopen from inside the owner's call drops
// the rest of the run, for owners that take runs and for owners that take single bytes.
#include "SerialTestSupport.h"
#include "serial/ByteDelivery.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace serialtest;

namespace {

// Takes runs itself (or, with byByte, through the default that calls OnSerialByte) and records
// the runs and every byte it used. act runs after each byte used.
class RunOwner : public IComPortOwner {
public:
    explicit RunOwner(bool byByte = false) : m_byByte(byByte) {}
    void OnSerialBytes(const char* data, qsizetype size) override {
        runs.emplace_back(data, size);
        goesOnAtStart = goesOnAtStart && SerialRunGoesOn();
        if (m_byByte) {
            IComPortOwner::OnSerialBytes(data, size);
            return;
        }
        for (qsizetype i = 0; i < size; ++i) {
            Use(static_cast<unsigned char>(data[i]));
            if (!SerialRunGoesOn())
                return;
        }
    }
    void OnSerialByte(unsigned char byte) override { Use(byte); }
    void OnPortFailure() override { ++failures; }
    QObject* PortEventContext() override { return &context; }

    QObject context;
    std::vector<QByteArray> runs;
    QByteArray used;
    int failures = 0;
    bool goesOnAtStart = true;
    std::function<void(unsigned char)> act;

private:
    void Use(unsigned char byte) {
        used.append(static_cast<char>(byte));
        if (act)
            act(byte);
    }
    bool m_byByte;
};

void Push(serial::ByteDelivery& delivery, std::uint64_t generation, const QByteArray& bytes) {
    delivery.Push(generation, reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size()));
}

void Settle() {
    SpinFor(std::chrono::milliseconds(20));
}

TEST(ByteDeliveryRuns, QueuedChunksArriveAsOneRunInOrder) {
    for (const bool byByte : {false, true}) {
        SCOPED_TRACE(byByte ? "single bytes" : "runs");
        const auto delivery = serial::ByteDelivery::Create();
        RunOwner owner(byByte);
        const std::uint64_t generation = delivery->Attach(&owner);
        Push(*delivery, generation, "abc");
        Push(*delivery, generation, QByteArray("d\0f", 3));
        ASSERT_TRUE(WaitUntil([&] { return owner.used.size() == 6; }));
        Push(*delivery, generation, "gh");
        delivery->Fail(generation);
        ASSERT_TRUE(WaitUntil([&] { return owner.failures == 1; }));
        Settle();
        EXPECT_EQ(owner.runs, (std::vector<QByteArray>{QByteArray("abcd\0f", 6), "gh"}));
        EXPECT_EQ(owner.used, QByteArray("abcd\0fgh", 8));
        EXPECT_TRUE(owner.goesOnAtStart);
        delivery->Detach();
    }
}

TEST(ByteDeliveryRuns, WhatTheOwnerDoesInsideARunDecidesTheRest) {
    struct Case {
        const char* name;
        // Done at the byte 'c' of "abcdef"; returns what the same delivery pushes afterwards.
        std::function<void(serial::ByteDelivery&, std::uint64_t generation, RunOwner& next)> act;
        QByteArray used;     // by the first owner, at the end
        QByteArray nextUsed; // by the owner of a new period
    };
    const Case cases[] = {
        {"nothing: the run goes on", [](auto&, auto, auto&) {}, "abcdefxy", ""},
        // A write purges the queues: the rest of the run is dropped, later bytes come.
        {"write", [](auto& d, auto generation, auto&) { d.Discard(generation); }, "abcxy", ""},
        {"close", [](auto& d, auto, auto&) { d.Detach(); }, "abc", ""},
        {"reopen", [](auto& d, auto, auto& next) { Push(d, d.Attach(&next), "new"); }, "abc",
         "new"},
        // The new period's bytes are delivered inside the old owner's call, as a modal box's
        // event loop does; the old run still ends when that inner delivery has returned.
        {"reopen and deliver inside the call",
         [](auto& d, auto, auto& next) {
             Push(d, d.Attach(&next), "new");
             ASSERT_TRUE(WaitUntil([&] { return next.used == "new"; }));
         },
         "abc", "new"},
    };
    for (const auto& c : cases) {
        for (const bool byByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byByte ? ", single bytes" : ", runs"));
            const auto delivery = serial::ByteDelivery::Create();
            RunOwner owner(byByte);
            RunOwner next;
            const std::uint64_t generation = delivery->Attach(&owner);
            owner.act = [&](unsigned char byte) {
                if (byte == 'c')
                    c.act(*delivery, generation, next);
            };
            Push(*delivery, generation, "abcdef");
            ASSERT_TRUE(WaitUntil([&] { return owner.runs.size() == 1; }));
            Push(*delivery, generation, "xy");
            Settle();
            EXPECT_EQ(owner.used, c.used);
            EXPECT_EQ(next.used, c.nextUsed);
            EXPECT_EQ(next.runs.size(), c.nextUsed.isEmpty() ? 0u : 1u);
            EXPECT_TRUE(next.goesOnAtStart);
            delivery->Detach();
        }
    }
}

TEST(ByteDeliveryRuns, BytesPurgedOrDetachedBeforeTheDrainReachNobody) {
    const auto delivery = serial::ByteDelivery::Create();
    RunOwner owner;
    std::uint64_t generation = delivery->Attach(&owner);
    Push(*delivery, generation, "old");
    delivery->Discard(generation);
    Push(*delivery, generation, "kept");
    ASSERT_TRUE(WaitUntil([&] { return owner.used == "kept"; }));

    Push(*delivery, generation, "gone");
    delivery->Detach();
    generation = delivery->Attach(&owner);
    Push(*delivery, generation, "fresh");
    ASSERT_TRUE(WaitUntil([&] { return owner.used == "keptfresh"; }));
    Settle();
    EXPECT_EQ(owner.runs, (std::vector<QByteArray>{"kept", "fresh"}));
    delivery->Detach();
}

TEST(ByteDeliveryRuns, OutsideADeliveryARunAlwaysGoesOn) {
    EXPECT_TRUE(IComPortOwner::SerialRunGoesOn());
    RunOwner owner(true);
    owner.OnSerialBytes("xyz", 3);
    EXPECT_EQ(owner.used, "xyz");
}

} // namespace
