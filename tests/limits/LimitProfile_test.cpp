// Judging records against limit profiles, the built-in profiles, the summary of a list, the
// checks of user profiles and the store kept in memory.
#include "limits/LimitProfile.h"
#include "limits/LimitSummary.h"
#include "limits/LimitTexts.h"
#include "limits/MemoryProfileStore.h"
#include "limits/ProfileChoice.h"

#include <gtest/gtest.h>

namespace {

using limits::LimitProfile;
using limits::ProfileProblem;
using limits::Verdict;

// Returns a copy, so the profile stays valid after the list it was taken from is gone. QList::at
// does no wrapping or defaulting: the index must lie within the built-in list, 0 to 2.
LimitProfile BuiltIn(int index) {
    return limits::BuiltInProfiles().at(index);
}

TEST(LimitProfile, BuiltInProfilesAreTheThreeReadOnlyPonReceiveLimits) {
    const QList<LimitProfile> all = limits::BuiltInProfiles();
    // The loop and the lookups below index into this list, so a wrong size has to end the test
    // here instead of reading past the end.
    ASSERT_EQ(all.size(), 3);
    // The bounds are whole numbers, which a double holds exactly, so they can be compared with
    // plain equality further down.
    struct Expected {
        const char* name;
        int nm;
        double low, high;
    };
    const Expected expected[] = {{"GPON class B+ ONU receive", 1490, -27, -8},
                                 {"GPON class C+ ONU receive", 1490, -30, -8},
                                 {"XGS-PON (N1/N2/E1) ONU receive", 1577, -28, -9}};
    for (int i = 0; i < 3; ++i) {
        // Adds the profile index to the message of a failure inside the loop, which would
        // otherwise not tell which of the three profiles it was.
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_TRUE(all[i].builtIn);
        // A failed ASSERT leaves the whole test, not just this turn of the loop; limits[0] below
        // needs the entry to exist.
        ASSERT_EQ(all[i].limits.size(), 1);
        EXPECT_EQ(all[i].limits[0].wavelengthNm, expected[i].nm);
        EXPECT_EQ(all[i].limits[0].lowestDbm, expected[i].low);
        EXPECT_EQ(all[i].limits[0].highestDbm, expected[i].high);
    }
    // The lookup goes by wavelength and gives an empty optional when the profile has no entry for
    // it. The first profile limits 1490 alone, so 1550 finds nothing.
    EXPECT_TRUE(limits::LimitFor(all[0], 1490).has_value());
    EXPECT_FALSE(limits::LimitFor(all[0], 1550).has_value());
}

TEST(LimitProfile, JudgesCellsAsTheMeterWroteThem) {
    struct Case {
        int profile; // index of the built-in profile
        const char* wavelength;
        const char* log;
        Verdict verdict;
    };
    // The wavelength is settled before the value is read: "1550" with "LOW" is NoLimit, while
    // "1490" with "LOW" is NoValue. Blanks around a cell are accepted, blanks inside a number are
    // not, so "14 90" matches no limit and "-20 .5" is no value. Digits are not rounded away:
    // -27.0000001 lies below -27 and fails, yet -8.0000001 lies below the upper bound of -8 and
    // passes.
    const Case cases[] = {
        // Bounds are inclusive and compared exactly.
        {0, "1490", "-27.00", Verdict::Pass},
        {0, "1490", "-27", Verdict::Pass},
        {0, "1490", "-27.01", Verdict::Fail},
        {0, "1490", "-27.001", Verdict::Fail},
        {0, "1490", "-27.0000001", Verdict::Fail},
        {0, "1490", "-26.99", Verdict::Pass},
        {0, "1490", "-8.00", Verdict::Pass},
        {0, "1490", "-7.99", Verdict::Fail},
        {0, "1490", "-8.0000001", Verdict::Pass},
        {0, "1490", "0.00", Verdict::Fail},
        {0, "1490", "+3.5", Verdict::Fail},
        {0, "1490", "-123456789012345678.5", Verdict::Fail},
        {1, "1490", "-30.00", Verdict::Pass},
        {1, "1490", "-30.01", Verdict::Fail},
        {1, "1490", "-27.01", Verdict::Pass},
        {2, "1577", "-28.00", Verdict::Pass},
        {2, "1577", "-9.00", Verdict::Pass},
        {2, "1577", "-8.99", Verdict::Fail},
        // The cells with the blanks and units they may carry.
        {0, " 1490 ", " -20.50 ", Verdict::Pass},
        {0, "1490nm", "-20.50dBm", Verdict::Pass},
        {0, "1490 nm", "-20.50 dBm", Verdict::Pass},
        {0, "1490NM", "-20.50DBM", Verdict::Pass},
        // No limit for the wavelength, whatever the value.
        {0, "1310", "-20.00", Verdict::NoLimit},
        {0, "1550", "LOW", Verdict::NoLimit},
        {2, "1490", "-20.00", Verdict::NoLimit},
        {0, "", "-20.00", Verdict::NoLimit},
        {0, "14 90", "-20.00", Verdict::NoLimit},
        {0, "\xB2\xA8\xB3\xA4", "-20.00", Verdict::NoLimit},
        // A value that is not a number is never a pass.
        {0, "1490", "", Verdict::NoValue},
        {0, "1490", "   ", Verdict::NoValue},
        {0, "1490", "LOW", Verdict::NoValue},
        {0, "1490", "-", Verdict::NoValue},
        {0, "1490", ".", Verdict::NoValue},
        {0, "1490", "-20.5.1", Verdict::NoValue},
        {0, "1490", "-2e1", Verdict::NoValue},
        {0, "1490", "nan", Verdict::NoValue},
        {0, "1490", "-inf", Verdict::NoValue},
        {0, "1490", "--20", Verdict::NoValue},
        {0, "1490", "-20 .5", Verdict::NoValue},
        {0, "1490", "\xB9\xE2", Verdict::NoValue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(limits::Judge(BuiltIn(c.profile), c.wavelength, c.log), c.verdict)
            << c.profile << " " << c.wavelength << " " << c.log;
    }
}

TEST(LimitProfile, UserBoundsWithDecimalsCompareExactly) {
    // 0.1 and friends have no exact binary form; the value on the bound still passes.
    const LimitProfile video{QStringLiteral("Video overlay"), false, {{1550, -7.1, 2.3}}};
    // The double nearest to -7.1 is about -7.0999999999999996, slightly above the decimal -7.10.
    // Comparing against that binary value would put the cell below its own lower bound and fail
    // it. The upper bound has the same trap: 2.3 is stored slightly too low, so 2.30 would seem to
    // exceed it.
    EXPECT_EQ(limits::Judge(video, "1550", "-7.10"), Verdict::Pass);
    EXPECT_EQ(limits::Judge(video, "1550", "-7.11"), Verdict::Fail);
    EXPECT_EQ(limits::Judge(video, "1550", "2.30"), Verdict::Pass);
    EXPECT_EQ(limits::Judge(video, "1550", "2.301"), Verdict::Fail);
    // A bound that is not a number passes nothing.
    const LimitProfile broken{QStringLiteral("x"), false, {{1550, std::nan(""), 0}}};
    // -1.00 is under the upper bound of 0, so the NaN lower bound alone has to cause the failure.
    // Comparisons with NaN are false, so a check that merely asked whether the value is below the
    // bound would let it pass. The verdict is Fail and not NoLimit, because the wavelength does
    // have an entry.
    EXPECT_EQ(limits::Judge(broken, "1550", "-1.00"), Verdict::Fail);
}

TEST(LimitSummary, CountsPerWavelengthAndNamesTheFailedRows) {
    limits::CSummaryBuilder builder(BuiltIn(0));
    // The first cell is the record's own number, which the summary uses to name a row; it may be
    // empty.
    struct Row {
        const char* no;
        const char* wavelength;
        const char* log;
    };
    // Against the 1490 limit of -27 to -8: row 1 passes, row 2 and the unnumbered row fail, row 5
    // has no readable value. The two 1310 rows, the 1550 row and the "?" row have no limit.
    const Row rows[] = {
        {"1", "1490", "-20.00"}, {"2", "1490", "-27.01"}, {"3", "1310", "-10.00"},
        {"", "1490", "-30.00"},  {"5", "1490", "LOW"},    {"6", "1550", "-9.00"},
        {"7", "1310", "-8.00"},  {"8", "?", "-8.00"},
    };
    // The position is counted from zero and handed over with the row, so that a row with an empty
    // number can still be named.
    int r = 0;
    for (const Row& row : rows)
        builder.Add(r++, row.no, row.wavelength, row.log);
    const limits::LimitSummary s = builder.Result();
    EXPECT_EQ(s.profileName, "GPON class B+ ONU receive");
    // The counts stand in the order pass, fail, no limit, no value, and add up to the eight rows
    // added.
    EXPECT_EQ(s.totals, (limits::VerdictCounts{1, 2, 4, 1}));
    ASSERT_EQ(s.wavelengths.size(), 4);
    // Groups do not keep the order of arrival: 1490 was added first, but 1310 comes first in the
    // result.
    EXPECT_EQ(s.wavelengths[0].wavelength, "1310");
    EXPECT_EQ(s.wavelengths[0].counts, (limits::VerdictCounts{0, 0, 2, 0}));
    EXPECT_FALSE(s.wavelengths[0].limit.has_value());
    EXPECT_EQ(s.wavelengths[1].wavelength, "1490");
    EXPECT_EQ(s.wavelengths[1].counts, (limits::VerdictCounts{1, 2, 0, 1}));
    ASSERT_TRUE(s.wavelengths[1].limit.has_value());
    EXPECT_EQ(s.wavelengths[2].wavelength, "1550");
    // A wavelength cell that is not a number is not dropped. It keeps a group under its own text,
    // and its rows count as having no limit.
    EXPECT_EQ(s.wavelengths[3].wavelength, "?");
    // Row "2" goes by its number. The unnumbered row was added at position 3 and is shown as its
    // one-based place in brackets, "[4]", which keeps it apart from a record whose number is 4.
    EXPECT_EQ(s.failedRows, (QList<QByteArray>{"2", "[4]"}));
    EXPECT_EQ(s.noValueRows, (QList<QByteArray>{"5"}));

    // A wavelength with a limit lists its bounds and its pass, fail and no-value counts; one
    // without a limit gives just its number of rows. The unit is added to numeric wavelengths, so
    // "?" stands without "nm". The total line carries all four counts.
    const QStringList lines = limits::SummaryLines(limits::LoadLimitTexts(LANG_EN_GENERIC), s);
    EXPECT_EQ(lines, (QStringList{
                         "Pass/fail limits: GPON class B+ ONU receive",
                         "1310 nm: 2 rows, no limit for this wavelength",
                         "1490 nm (-27.00 to -8.00 dBm): 1 pass, 2 fail, 1 no value",
                         "1550 nm: 1 rows, no limit for this wavelength",
                         "?: 1 rows, no limit for this wavelength",
                         "Total: 1 pass, 2 fail, 4 no limit, 1 no value",
                         "Failed rows (No.): 2, [4]",
                         "Rows without a value (No.): 5",
                     }));
}

TEST(LimitTexts, TipsAndBoundsAsShown) {
    const limits::LimitTexts en = limits::LoadLimitTexts(LANG_EN_BRANDED);
    const limits::WavelengthLimit b{1490, -27, -8};
    const QString name = QStringLiteral("GPON class B+ ONU receive");
    EXPECT_EQ(limits::VerdictToolTip(en, name, Verdict::Pass, b),
              "Pass: 1490 nm, -27.00 to -8.00 dBm (GPON class B+ ONU receive)");
    EXPECT_EQ(limits::VerdictToolTip(en, name, Verdict::Fail, b),
              "Fail: 1490 nm, -27.00 to -8.00 dBm (GPON class B+ ONU receive)");
    // There are no bounds to show for this verdict, so the limit is passed as an empty optional
    // and the tip names the profile alone.
    EXPECT_EQ(limits::VerdictToolTip(en, name, Verdict::NoLimit, std::nullopt),
              "No limit for this wavelength (GPON class B+ ONU receive)");
    EXPECT_TRUE(limits::VerdictToolTip(en, name, Verdict::NoValue, b).startsWith("No value"));
    // Zero counts are still written out, as the last one here shows.
    EXPECT_EQ(limits::StatusText(en, name, {3, 1, 2, 0}),
              "GPON class B+ ONU receive: 3 pass, 1 fail, 2 no limit, 0 no value");
    const limits::LimitTexts cn = limits::LoadLimitTexts(LANG_CN_GENERIC);
    EXPECT_EQ(limits::VerdictText(cn, Verdict::NoLimit), QString::fromUtf8("该波长无门限"));
    EXPECT_EQ(limits::LoadLimitTexts(LANG_UNSET).pass, en.pass); // as every added message

    // At least two decimals are shown, and more where the bound needs them: 2.125 keeps its third
    // digit instead of being rounded to a different limit.
    EXPECT_EQ(limits::FormatDbm(-27), "-27.00");
    EXPECT_EQ(limits::FormatDbm(-7.1), "-7.10");
    EXPECT_EQ(limits::FormatDbm(2.125), "2.125");
    // Negative zero loses its sign, so the text never reads "-0.00".
    EXPECT_EQ(limits::FormatDbm(-0.0), "0.00");
}

TEST(ProfileChoice, UserProfilesAreChecked) {
    auto profile = [](const char* name, QList<limits::WavelengthLimit> l) {
        return LimitProfile{QString::fromUtf8(name), false, l};
    };
    // The index is the zero-based entry in the profile's limits that is at fault. It is -1 when
    // there is no problem, or when the problem lies with the name or with the list as a whole.
    struct Case {
        LimitProfile profile;
        ProfileProblem problem;
        int index;
    };
    const QStringList others = {"Video overlay"};
    // Names are compared without surrounding blanks, as " Video overlay" shows, and with built-in
    // names also without regard to case. For a repeated wavelength the later entry is reported,
    // index 1 and not 0. NaN and infinity are both refused as bounds, while equal bounds are
    // allowed.
    const Case cases[] = {
        {profile("Mine", {{1550, -7, 2}}), ProfileProblem::None, -1},
        {profile("Mine", {{1490, -28, -8}, {1550, -7, 2}}), ProfileProblem::None, -1},
        {profile("Flat", {{1550, -5, -5}}), ProfileProblem::None, -1}, // lowest = highest
        {profile("", {{1550, -7, 2}}), ProfileProblem::EmptyName, -1},
        {profile("   ", {{1550, -7, 2}}), ProfileProblem::EmptyName, -1},
        {profile("GPON class B+ ONU receive", {{1550, -7, 2}}), ProfileProblem::BuiltInName, -1},
        {profile("gpon class c+ onu receive", {{1550, -7, 2}}), ProfileProblem::BuiltInName, -1},
        {profile(" Video overlay", {{1550, -7, 2}}), ProfileProblem::DuplicateName, -1},
        {profile("Mine", {}), ProfileProblem::NoWavelength, -1},
        {profile("Mine", {{1550, -7, 2}, {0, -7, 2}}), ProfileProblem::BadWavelength, 1},
        {profile("Mine", {{-1550, -7, 2}}), ProfileProblem::BadWavelength, 0},
        {profile("Mine", {{1550, -7, 2}, {1550, -9, 2}}), ProfileProblem::DuplicateWavelength, 1},
        {profile("Mine", {{1550, std::nan(""), 2}}), ProfileProblem::BadBound, 0},
        {profile("Mine", {{1550, -7, HUGE_VAL}}), ProfileProblem::BadBound, 0},
        {profile("Mine", {{1550, 2, -7}}), ProfileProblem::LowestAboveHighest, 0},
    };
    for (const Case& c : cases) {
        const limits::ProfileCheck check = limits::CheckUserProfile(c.profile, others);
        EXPECT_EQ(check.problem, c.problem) << c.profile.name.toStdString();
        EXPECT_EQ(check.limitIndex, c.index) << c.profile.name.toStdString();
    }
    const limits::LimitTexts en = limits::LoadLimitTexts(LANG_EN_GENERIC);
    // The index counts from zero but the message counts from one, so index 1 reads "Row 2".
    EXPECT_EQ(limits::ProblemText(en, ProfileProblem::LowestAboveHighest, 1),
              "Row 2: the lowest power must not be above the highest.");
}

TEST(ProfileChoice, TheChosenProfileIsFoundByNameAmongBuiltInAndUserProfiles) {
    // A null store is a valid argument: nothing is chosen, and the list holds just the three
    // built-in profiles.
    EXPECT_FALSE(limits::ChosenProfile(nullptr).has_value());
    EXPECT_EQ(limits::AllProfiles(nullptr).size(), 3);

    limits::CMemoryProfileStore store;
    EXPECT_FALSE(limits::ChosenProfile(&store).has_value()); // none by default
    // Marked as built-in on purpose, so that the check after saving can tell that the store clears
    // the flag.
    const LimitProfile video{QStringLiteral("Video overlay"), true, {{1550, -7, 2}}};
    ASSERT_TRUE(store.SaveUserProfile(video).Ok());
    ASSERT_EQ(store.UserProfiles().size(), 1);
    EXPECT_FALSE(store.UserProfiles()[0].builtIn); // a stored profile is a user profile

    ASSERT_TRUE(store.SelectProfile("GPON class C+ ONU receive").Ok());
    // The optional must hold a value before the arrow is used on it, so this check stops the test
    // if the name was not found.
    ASSERT_TRUE(limits::ChosenProfile(&store).has_value());
    EXPECT_TRUE(limits::ChosenProfile(&store)->builtIn);

    ASSERT_TRUE(store.SelectProfile("Video overlay").Ok());
    // 1550 can come from the user profile alone, since the built-in ones limit 1490 or 1577.
    EXPECT_EQ(limits::ChosenProfile(&store)->limits[0].wavelengthNm, 1550);
    // Saving under the same name replaces it.
    ASSERT_TRUE(store.SaveUserProfile({video.name, false, {{1550, -6, 2}}}).Ok());
    EXPECT_EQ(store.UserProfiles().size(), 1);
    // The store was not told to select again. The choice is kept as a name and looked up on each
    // call, so the replaced profile shows its new lower bound, -6 instead of -7.
    EXPECT_EQ(limits::ChosenProfile(&store)->limits[0].lowestDbm, -6);
    // Three built-in profiles and one user profile; saving twice under one name did not add a
    // second.
    EXPECT_EQ(limits::AllProfiles(&store).size(), 4);

    // Removing the chosen profile leaves none chosen; a name that is gone finds nothing.
    ASSERT_TRUE(store.RemoveUserProfile("Video overlay").Ok());
    EXPECT_FALSE(limits::ChosenProfile(&store).has_value());
    // Removing a name that is no longer there is reported as a failure, not silently accepted.
    EXPECT_FALSE(store.RemoveUserProfile("Video overlay").Ok());
    // Selecting does not check that the name exists. It succeeds, and the lookup afterwards is
    // what comes back empty, so callers must be ready for a chosen name without a profile.
    ASSERT_TRUE(store.SelectProfile("Gone").Ok());
    EXPECT_FALSE(limits::ChosenProfile(&store).has_value());
    // The store itself refuses an invalid profile, here one with neither a name nor a wavelength.
    EXPECT_FALSE(store.SaveUserProfile({QString(), false, {}}).Ok());
}

} // namespace
