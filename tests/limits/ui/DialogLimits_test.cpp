// The pass/fail limits dialog: choosing a profile, copying a built-in one, making, editing and
// deleting user profiles, and the messages for what cannot be kept.
#include "limits/MemoryProfileStore.h"
#include "limits/ProfileChoice.h"
#include "limits/ui/CDialogLimits.h"

#include "common/MessageBoxSeam.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A store whose writes fail, as a library that cannot be written does.
class FailingStore : public limits::CMemoryProfileStore {
public:
    // Only the two writes are overridden, so whatever else the dialog asks the store is still
    // answered by the in-memory base. The dialog therefore opens and fills as usual and fails only
    // when it tries to keep something. The text given here ends up inside the message the user
    // sees.
    Outcome SaveUserProfile(const limits::LimitProfile&) override {
        return Outcome::Failure(FailureKind::PermissionDenied, "the library is read-only");
    }
    Outcome SelectProfile(const QString&) override {
        return Outcome::Failure(FailureKind::PermissionDenied, "the library is read-only");
    }
};

// Replaces the application's message boxes with a recorder, so a test runs through warnings and
// questions without anyone pressing a button. Each request lands in boxes, and replies come from
// the answers queue.
class DialogLimits : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so it must not outlive it. The handler found here is
        // kept for TearDown to put back.
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            // With nothing queued, a Yes/No question is answered No and any other box Ok. A
            // deletion is therefore confirmed only in a test that queued a Yes.
            if (answers.empty())
                return r.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
            // Each queued answer serves one box and is then gone, so answers must be queued in the
            // order the boxes appear.
            const MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    // Types one limit into the editor as text, the way a user would, so that parsing is left to
    // SaveEdited. The profile in the editor must be an editable one, because missing rows are made
    // through the add button.
    static void SetRow(CDialogLimits& d, int row, const QString& nm, const QString& low,
                       const QString& high) {
        QTableWidget* t = d.LimitTable();
        // Each click has to add a row for this loop to end. With one row present and row = 1, a
        // single click brings the count to 2 and the loop stops.
        while (t->rowCount() <= row)
            d.AddRowButton()->click();
        // item() gives null for a cell that holds no item, so a row added by the button must
        // already come with items in its three columns.
        t->item(row, 0)->setText(nm);
        t->item(row, 1)->setText(low);
        t->item(row, 2)->setText(high);
    }
    // Finds a profile by its plain name, whether or not the list shows the English built-in suffix
    // after it, so it suits dialogs opened in English. It gives -1 when the name is not listed.
    static int ListRowOf(CDialogLimits& d, const QString& name) {
        for (int i = 0; i < d.ProfileList()->count(); ++i)
            if (d.ProfileList()->item(i)->text() == name ||
                d.ProfileList()->item(i)->text() == name + " (built-in)")
                return i;
        return -1;
    }

    // One store serves all the dialogs a test opens on it, which is how a later dialog can show
    // what an earlier one kept.
    limits::CMemoryProfileStore store;
    std::vector<MessageBoxRequest> boxes;
    std::deque<MsgAnswer> answers;
    MessageBoxHandler m_previous;
};

TEST_F(DialogLimits, OpensOnNoneWithTheBuiltInProfilesReadOnly) {
    CDialogLimits d(&store, LANG_EN_GENERIC);
    EXPECT_EQ(d.windowTitle(), "Pass/fail limits");
    EXPECT_EQ(d.ChoiceList()->currentText(), "None (no pass/fail marks)");
    // The entry for no limits plus the three built-in profiles, as the store holds no user profile
    // yet.
    EXPECT_EQ(d.ChoiceList()->count(), 4);
    ASSERT_EQ(d.ProfileList()->count(), 3);
    EXPECT_EQ(d.ProfileList()->item(0)->text(), "GPON class B+ ONU receive (built-in)");
    EXPECT_EQ(d.ProfileList()->item(2)->text(), "XGS-PON (N1/N2/E1) ONU receive (built-in)");
    // The first built-in profile is shown and cannot be changed.
    EXPECT_EQ(d.NameEdit()->text(), "GPON class B+ ONU receive");
    EXPECT_TRUE(d.NameEdit()->isReadOnly());
    EXPECT_FALSE(d.SaveButton()->isEnabled());
    EXPECT_FALSE(d.DeleteButton()->isEnabled());
    // Copying is the one way to go on from a built-in profile, so this button stays enabled while
    // saving and deleting are off.
    EXPECT_TRUE(d.CopyButton()->isEnabled());
    ASSERT_EQ(d.LimitTable()->rowCount(), 1);
    EXPECT_EQ(d.LimitTable()->item(0, 0)->text(), "1490");
    // Powers are shown with two decimals, while the wavelength is a bare whole number.
    EXPECT_EQ(d.LimitTable()->item(0, 1)->text(), "-27.00");
    EXPECT_EQ(d.LimitTable()->item(0, 2)->text(), "-8.00");

    // A second dialog on the same store shows that the texts follow the language passed to the
    // constructor.
    CDialogLimits cn(&store, LANG_CN_BRANDED);
    EXPECT_EQ(cn.windowTitle(), QString::fromUtf8("合格判定门限"));
    EXPECT_EQ(cn.OkButton()->text(), QString::fromUtf8("确定"));
}

TEST_F(DialogLimits, OkKeepsTheChoiceAndCancelDoesNot) {
    {
        CDialogLimits d(&store, LANG_EN_GENERIC);
        // Entries are looked up by their data, which is the bare profile name, so the lookup does
        // not depend on how the entry is worded on screen.
        d.ChoiceList()->setCurrentIndex(d.ChoiceList()->findData("GPON class C+ ONU receive"));
        d.CancelButton()->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // An empty name is how the store says that no profile is selected. Changing the list alone
        // must not reach the store before OK.
        EXPECT_TRUE(store.SelectedProfileName().isEmpty());
    }
    {
        CDialogLimits d(&store, LANG_EN_GENERIC);
        d.ChoiceList()->setCurrentIndex(d.ChoiceList()->findData("GPON class C+ ONU receive"));
        d.OkButton()->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(store.SelectedProfileName(), "GPON class C+ ONU receive");
    }
    // A fresh dialog has nothing but the store to go by, so this shows that the choice is read
    // back on opening.
    CDialogLimits again(&store, LANG_EN_GENERIC);
    EXPECT_EQ(again.ChoiceList()->currentData().toString(), "GPON class C+ ONU receive");
}

TEST_F(DialogLimits, CopyABuiltInProfileAndMakeAVideoOverlayProfile) {
    CDialogLimits d(&store, LANG_EN_GENERIC);
    d.ProfileList()->setCurrentRow(ListRowOf(d, "XGS-PON (N1/N2/E1) ONU receive"));
    // The copy exists only in the editor at this point; the store gets it when SaveEdited
    // succeeds.
    d.CopyButton()->click();
    EXPECT_EQ(d.NameEdit()->text(), "Copy of XGS-PON (N1/N2/E1) ONU receive");
    EXPECT_FALSE(d.NameEdit()->isReadOnly());
    // Raises the lowest power from the built-in -28 to -27.5, so the copy and its source can be
    // told apart below. The value is exact in binary, which lets the test compare it with plain
    // equality.
    SetRow(d, 0, "1577", "-27.5", "-9");
    // Called directly because its result tells whether the profile was kept, which a click on the
    // button would not return.
    ASSERT_TRUE(d.SaveEdited());
    ASSERT_EQ(store.UserProfiles().size(), 1);
    EXPECT_EQ(store.UserProfiles()[0].name, "Copy of XGS-PON (N1/N2/E1) ONU receive");
    EXPECT_EQ(store.UserProfiles()[0].limits[0].lowestDbm, -27.5);
    // The built-in one is untouched.
    EXPECT_EQ(limits::BuiltInProfiles()[2].limits[0].lowestDbm, -28);

    d.NewButton()->click();
    EXPECT_EQ(d.NameEdit()->text(), "New profile");
    d.NameEdit()->setText("Video overlay");
    // A unit after the wavelength is accepted: "1550 nm" is kept as 1550. Letters within the
    // digits, as in "15x0", are refused in a later test.
    SetRow(d, 0, "1550 nm", "-7", "2");
    SetRow(d, 1, "", "", ""); // a blank row is left out
    ASSERT_TRUE(d.SaveEdited());
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(store.UserProfiles().size(), 2);
    // User profiles come back in the order they were first saved, so the copy is at 0 and this one
    // at 1.
    const limits::LimitProfile video = store.UserProfiles()[1];
    EXPECT_EQ(video.name, "Video overlay");
    ASSERT_EQ(video.limits.size(), 1);
    EXPECT_EQ(video.limits[0].wavelengthNm, 1550);
    EXPECT_EQ(video.limits[0].lowestDbm, -7);
    EXPECT_EQ(video.limits[0].highestDbm, 2);
    // Listed and choosable, shown in the editor after saving.
    EXPECT_EQ(d.ProfileList()->currentItem()->text(), "Video overlay");
    EXPECT_GE(d.ChoiceList()->findData("Video overlay"), 0);
    EXPECT_TRUE(d.DeleteButton()->isEnabled());
}

TEST_F(DialogLimits, EditRenameAndDeleteAUserProfile) {
    ASSERT_TRUE(store.SaveUserProfile({"Video overlay", false, {{1550, -7, 2}}}).Ok());
    // The profile is made the current choice first, so that renaming and deleting it also have a
    // selection to carry along.
    ASSERT_TRUE(store.SelectProfile("Video overlay").Ok());
    CDialogLimits d(&store, LANG_EN_GENERIC);
    d.ProfileList()->setCurrentRow(ListRowOf(d, "Video overlay"));
    EXPECT_EQ(d.NameEdit()->text(), "Video overlay");
    // The dialog has to remember which profile is being edited, since after this line the name in
    // the editor no longer matches the stored one.
    d.NameEdit()->setText("RF video");
    SetRow(d, 0, "1550", "-6", "2");
    ASSERT_TRUE(d.SaveEdited());
    ASSERT_EQ(store.UserProfiles().size(), 1); // renamed, not copied
    EXPECT_EQ(store.UserProfiles()[0].name, "RF video");
    EXPECT_EQ(store.UserProfiles()[0].limits[0].lowestDbm, -6);
    // The choice follows the new name.
    EXPECT_EQ(d.ChoiceList()->currentData().toString(), "RF video");

    // Delete asks first; No keeps it, Yes removes it.
    d.DeleteButton()->click();
    // The answers queue is empty here, so the fixture replied No to this question.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete the profile \"RF video\"?");
    EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(store.UserProfiles().size(), 1);
    // Queued before the click, because the question is asked and answered while click() is still
    // running.
    answers.push_back(MsgAnswer::Yes);
    d.DeleteButton()->click();
    EXPECT_TRUE(store.UserProfiles().isEmpty());
    EXPECT_EQ(d.ProfileList()->count(), 3);
    EXPECT_EQ(d.ChoiceList()->currentData().toString(), QString()); // back to none
}

TEST_F(DialogLimits, WhatCannotBeKeptIsRefusedWithAMessage) {
    // Gives the duplicate-name case something to collide with. It is also the one profile that
    // must still be alone in the store after each refusal.
    ASSERT_TRUE(store.SaveUserProfile({"Video overlay", false, {{1550, -7, 2}}}).Ok());
    // What is typed into a new profile, as raw text per row in the order wavelength, lowest,
    // highest, and the message expected for it.
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 3>> rows;
        const char* message;
    };
    // "video overlay" differs from the stored name only in case, so names are compared without
    // regard to case. Row numbers in the messages start at 1 and count blank rows too: in the last
    // case row 1 is blank and the fault is reported for row 2, although it is the first row with
    // content.
    const Case cases[] = {
        {"", {{"1550", "-7", "2"}}, "Please give the profile a name."},
        {"GPON class B+ ONU receive",
         {{"1490", "-27", "-8"}},
         "A built-in profile has this name; please choose another."},
        {"video overlay",
         {{"1550", "-7", "2"}},
         "Another profile has this name; please choose another."},
        {"Mine", {{"", "", ""}}, "Please add at least one wavelength."},
        {"Mine",
         {{"1550", "-7", "2"}, {"0", "-7", "2"}},
         "Row 2: the wavelength must be a positive whole number of nanometres."},
        {"Mine",
         {{"-1550", "-7", "2"}},
         "Row 1: the wavelength must be a positive whole number of nanometres."},
        {"Mine",
         {{"15x0", "-7", "2"}},
         "Row 1: the wavelength must be a positive whole number of nanometres."},
        {"Mine",
         {{"1550", "-7", "2"}, {"1550", "-9", "2"}},
         "Row 2: this wavelength is already in the profile."},
        {"Mine",
         {{"1550", "low", "2"}},
         "Row 1: the lowest and highest power must be numbers in dBm."},
        {"Mine",
         {{"1550", "-7", ""}},
         "Row 1: the lowest and highest power must be numbers in dBm."},
        {"Mine",
         {{"", "", ""}, {"1550", "2", "-7"}},
         "Row 2: the lowest power must not be above the highest."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new dialog for each case keeps rows and names typed for the previous one out of the
        // editor.
        CDialogLimits d(&store, LANG_EN_GENERIC);
        d.NewButton()->click();
        d.NameEdit()->setText(QString::fromUtf8(c.name));
        for (size_t r = 0; r < c.rows.size(); ++r)
            SetRow(d, int(r), c.rows[r][0], c.rows[r][1], c.rows[r][2]);
        boxes.clear();
        EXPECT_FALSE(d.SaveEdited());
        // Exactly one box: checking stops at the first fault instead of reporting several.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes[0].caption, "Pass/fail limits");
        // Input the user can correct gives a warning. A store that fails gives the stop icon, as
        // the next test shows.
        EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
        // Nothing is kept and what was typed stays in the editor.
        EXPECT_EQ(store.UserProfiles().size(), 1);
        EXPECT_EQ(d.NameEdit()->text(), QString::fromUtf8(c.name));
    }
    // Lowest equal to highest is a valid (if narrow) limit.
    CDialogLimits d(&store, LANG_EN_GENERIC);
    d.NewButton()->click();
    d.NameEdit()->setText("Narrow");
    SetRow(d, 0, "1310", "-5", "-5");
    // The box from the last refused case is still recorded and would spoil the check that saving
    // was silent.
    boxes.clear();
    EXPECT_TRUE(d.SaveEdited());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogLimits, AStoreThatCannotBeWrittenIsReported) {
    // Declared before the dialog, so it is destroyed after it and the dialog's pointer stays valid
    // throughout.
    FailingStore failing;
    CDialogLimits d(&failing, LANG_EN_GENERIC);
    d.NewButton()->click();
    d.NameEdit()->setText("Mine");
    SetRow(d, 0, "1550", "-7", "2");
    EXPECT_FALSE(d.SaveEdited());
    ASSERT_EQ(boxes.size(), 1u);
    // The dialog's own sentence followed by the store's error text. The input itself is valid, so
    // the refusal can only come from the write.
    EXPECT_EQ(boxes[0].text, "The profiles could not be stored: the library is read-only");
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(d.NameEdit()->text(), "Mine");

    // Picks the first profile after the entry for none, so that OK has a selection to write.
    d.ChoiceList()->setCurrentIndex(1);
    d.OkButton()->click();
    // One box from the failed save and one from the failed selection.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_NE(d.result(), QDialog::Accepted); // stays open
}

TEST_F(DialogLimits, WithoutAStoreOnlyTheBuiltInProfilesAreShown) {
    // A null store is allowed. The controls that would need one are switched off, while the
    // built-in profiles can still be looked at.
    CDialogLimits d(nullptr, LANG_EN_GENERIC);
    EXPECT_EQ(d.ProfileList()->count(), 3);
    EXPECT_FALSE(d.NewButton()->isEnabled());
    EXPECT_FALSE(d.CopyButton()->isEnabled());
    EXPECT_FALSE(d.ChoiceList()->isEnabled());
    // With nowhere to write the choice, OK simply closes the dialog and is not treated as a
    // failure.
    d.OkButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

} // namespace
