/*
 * Pins down how the GBK helpers search, cut, trim and convert byte strings. The thread through the
 * cases is that a search walks whole characters from its start, so a byte that looks like ASCII
 * may be the second half of a character. The last test holds the view and walking forms to the
 * results of the copying forms, which the earlier tests check against literal values.
 */
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

TEST(GbkFind, MatchNeverBeginsAtATrailByte) {
    // B2 A8 is one character; the "A8 B3" inside "B2 A8 B3 A4" must not match.
    const QByteArray text = Bytes({0xB2, 0xA8, 0xB3, 0xA4});
    // The bytes A8 B3 do occur at index 1, but the walk stops only at 0 and 2.
    EXPECT_EQ(gbk::Find(text, Bytes({0xA8, 0xB3})), -1);
    EXPECT_EQ(gbk::Find(text, Bytes({0xB3, 0xA4})), 2);
}

TEST(GbkFind, LeadByteSwallowsAsciiTrail) {
    // A lead byte takes the next byte whatever it is: this "$" is a trail byte.
    const QByteArray text = Bytes({'a', 0x81, '$', 'b', '$'});
    // 81 at index 1 takes the "$" at index 2, so the walk goes 0, 1, 3, 4 and the first "$" of its
    // own is at 4.
    EXPECT_EQ(gbk::Find(text, "$"), 4);
    EXPECT_TRUE(gbk::Contains(text, "b$"));
    EXPECT_FALSE(gbk::Contains(Bytes({0x81, '$'}), "$"));
}

TEST(GbkFind, FromCountsBoundariesFromThere) {
    const QByteArray text = Bytes({0x81, '$', '$'});
    EXPECT_EQ(gbk::Find(text, "$"), 2);
    EXPECT_EQ(gbk::Find(text, "$", 1), 1); // as if the text began at index 1
    EXPECT_EQ(gbk::Find(text, "$", 9), -1);
    // An empty needle matches at the start position, even when that is the end of the text.
    EXPECT_EQ(gbk::Find(text, "", 3), 3);
}

TEST(GbkOps, FromMidCutTrim) {
    struct Case {
        QByteArray got, want;
    };
    // Nine bytes long, so 9 is the end and 50 lies beyond it; both give an empty result, while a
    // negative start counts as 0.
    const QByteArray t = "abc dBm  ";
    const Case cases[] = {
        {gbk::From(t, -5), t},
        {gbk::From(t, 4), "dBm  "},
        {gbk::From(t, 9), ""},
        {gbk::From(t, 50), ""},
        {gbk::Mid(t, -1, 3), "abc"},
        {gbk::Mid(t, 2, -1), ""},
        {gbk::Mid(t, 7, 100), "  "},
        {gbk::CutBefore(t, "dBm"), "abc "},
        {gbk::CutBefore(t, "nm"), ""},
        {gbk::TrimmedRight(t), "abc dBm"},
        {gbk::TrimmedRight(" \t\r\n\v\f"), ""},
        // The trail byte 0x20 after a lead byte is part of a character, not white space.
        {gbk::TrimmedRight(Bytes({'x', 0x81, 0x20, 0x20})), Bytes({'x', 0x81, 0x20})},
        {gbk::Trimmed("  a b \r\n"), "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(GbkCodec, RoundTripAndInvalidBytes) {
    const QByteArray chenggong = Bytes({0xB3, 0xC9, 0xB9, 0xA6});
    EXPECT_EQ(gbk::ToUnicode(chenggong), QString::fromUtf8("成功"));
    EXPECT_EQ(gbk::FromUnicode(QString::fromUtf8("成功")), chenggong);
    EXPECT_EQ(gbk::FromUtf8("历史记录调阅结束"),
              Bytes({0xC0, 0xFA, 0xCA, 0xB7, 0xBC, 0xC7, 0xC2, 0xBC, 0xB5, 0xF7, 0xD4, 0xC4, 0xBD,
                     0xE1, 0xCA, 0xF8}));
    // FF and the 81 with nothing after it each become one U+FFFD, and the "b" between them
    // survives.
    const QString shown = gbk::ToUnicode(Bytes({'a', 0xFF, 'b', 0x81}));
    EXPECT_EQ(shown, QString::fromUtf8("a\xEF\xBF\xBD"
                                       "b\xEF\xBF\xBD"));
    // The emoji is one code point but two UTF-16 units, and each unit gives a "?".
    EXPECT_EQ(gbk::FromUnicode(QString::fromUtf8("a\xF0\x9F\x98\x80")), QByteArray("a??"));
}

} // namespace

namespace {

TEST(GbkFind, WalkAndViewFormsAgreeWithTheCopyingForms) {
    const QByteArray lead = Bytes({0xB2, 0xA8, 0xB3, 0xA4, 0x81, '$', '$', 'n', 'm'});
    const QByteArray needles[] = {"$", "nm", Bytes({0xA8, 0xB3}), Bytes({0xB3, 0xA4}), "", "x"};
    for (const QByteArray& m : needles) {
        EXPECT_EQ(gbk::FindByWalk(lead, m), gbk::Find(lead, m)) << m.toHex().constData();
        // For the empty needle the expected value is spelled out as empty instead of being taken
        // from CutBefore.
        EXPECT_EQ(gbk::CutBeforeView(lead, m).toByteArray(),
                  m.isEmpty() ? QByteArray() : gbk::CutBefore(lead, m));
    }
    // The text has nine bytes: the positions lie before it, at its start, on the lead byte 81, at
    // its end and past it.
    for (qsizetype p : {-3, 0, 4, 9, 20}) {
        EXPECT_EQ(gbk::FromView(lead, p).toByteArray(), gbk::From(lead, p));
        EXPECT_EQ(gbk::MidView(lead, p, 3).toByteArray(), gbk::Mid(lead, p, 3));
    }
}

} // namespace
