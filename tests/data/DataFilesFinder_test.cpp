// The forward finder must give exactly gbk::Find for every start, on any bytes, whatever the
// order of the starts; and it must finish on texts that make a naive record loop quadratic.
#include "data/ForwardFinder.h"
#include "text/GbkText.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>

namespace {

// Texts made of lead bytes, ASCII bytes of the patterns, and spaces: every kind of boundary.
QByteArray RandomText(std::mt19937& rng, int length) {
    static const char alphabet[] = {'\x81', '\xB2', '\xE2', 'd', 'B', 'm', ' ', 'a', '\xFE'};
    std::uniform_int_distribution<int> pick(0, sizeof(alphabet) - 1);
    QByteArray t;
    for (int i = 0; i < length; ++i)
        t.append(alphabet[pick(rng)]);
    return t;
}

TEST(ForwardFinder, EqualsGbkFindForNonDecreasingStarts) {
    std::mt19937 rng(20240607);
    const QByteArray patterns[] = {"dBm",
                                   "m",
                                   "\xB2\xE2",
                                   "\x81\x81",
                                   "\x81"
                                   "d",
                                   "a\xB2",
                                   "\xE2"};
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = RandomText(rng, 1 + round % 60);
        for (const QByteArray& pattern : patterns) {
            CForwardFinder finder(text, pattern);
            std::uniform_int_distribution<int> step(0, 3);
            for (qsizetype from = -1; from <= text.size() + 1; from += step(rng)) {
                ASSERT_EQ(finder.Find(from), gbk::Find(text, pattern, from))
                    << "text " << text.toHex().constData() << " pattern "
                    << pattern.toHex().constData() << " from " << from;
            }
        }
    }
}

TEST(ForwardFinder, StaysCorrectWhenStartsGoBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        const QByteArray text = RandomText(rng, 40);
        CForwardFinder finder(text, "dBm");
        std::uniform_int_distribution<int> start(-2, 42);
        for (int i = 0; i < 30; ++i) {
            const int from = start(rng);
            ASSERT_EQ(finder.Find(from), gbk::Find(text, "dBm", from));
        }
    }
}

TEST(ForwardFinder, EmptyPatternAndEdges) {
    const QByteArray text("\x81$$");
    CForwardFinder empty(text, "");
    EXPECT_EQ(empty.Find(-3), 0);
    EXPECT_EQ(empty.Find(3), 3);
    EXPECT_EQ(empty.Find(4), -1);
    CForwardFinder dollar(text, "$");
    EXPECT_EQ(dollar.Find(0), 2); // the first "$" is the trail byte of 0x81
    EXPECT_EQ(dollar.Find(1), 1); // a walk that begins there sees it as a character
    EXPECT_EQ(dollar.Find(3), -1);
}

TEST(ForwardFinder, FinishesOnLeadByteRunsWithoutMatches) {
    // One long run of lead bytes with matches of both parities for one pattern and none for the
    // other, searched from every start: each search of a naive loop would walk the whole run.
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text.append("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4\x81", 9);
    CForwardFinder label(text, "\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4");
    CForwardFinder unit(text, "dBm");
    qsizetype found = 0;
    for (qsizetype from = 0; from < text.size(); ++from) {
        if (label.Find(from) >= 0)
            ++found;
        ASSERT_EQ(unit.Find(from), -1);
    }
    EXPECT_GT(found, text.size() - 20);
    // Spot checks against the plain search.
    for (qsizetype from :
         {qsizetype(0), qsizetype(1), qsizetype(4), qsizetype(17), qsizetype(359990)})
        EXPECT_EQ(CForwardFinder(text, "\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4").Find(from),
                  gbk::Find(text, "\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4", from));
}

} // namespace
