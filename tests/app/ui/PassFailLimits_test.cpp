// Pass/fail limits in the window: the rows' colours and tool tips on the text data page, the
// counts in the status bar, the current-cell highlight over them, the limits dialog from the
// Set menu, and the page, its cells and its files unchanged without a profile.
#include "FrameFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "common/FileDialogSeam.h"
#include "data/Records.h"
#include "data/ui/CPage1.h"
#include "data/ui/CellDelegate.h"
#include "limits/MemoryProfileStore.h"
#include "limits/ui/CDialogLimits.h"
#include "link/FrameLayout.h"

#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

namespace {

using limits::Verdict;

const char kBPlus[] = "GPON class B+ ONU receive";

class PassFailLimits : public FrameFixture {
protected:
    // An English window with the in-memory store and a shown text data page of four rows:
    // pass, fail, no limit for the wavelength, no value.
    void Build() {
        CMainFrame& frame = Make("1");
        frame.SetProfileStore(&m_store);
        m_page = std::make_unique<CPage1>();
        m_page->SetMainTexts(frame.Texts());
        ASSERT_TRUE(m_page->OnInitDialog());
        frame.AttachPage(*m_page);
        Append("1", "1490", "-27.00");
        Append("2", "1490", "-27.01");
        Append("3", "1310", "-10.00");
        Append("4", "1490", "LOW");
        m_page->Store().PublishPendingRows();
        m_page->resize(1000, 300);
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        Settle();
    }
    void TearDown() override {
        m_page.reset();
        FrameFixture::TearDown();
    }
    void Append(const QByteArray& no, const QByteArray& nm, const QByteArray& log) {
        CRecordStore& s = m_page->Store();
        const int r = s.InsertRow(s.RowCount(), no);
        s.SetCellText(r, COL_WAVELENGTH, nm);
        s.SetCellText(r, COL_LINEAR, "1.00uW");
        s.SetCellText(r, COL_LOG, log);
        s.SetCellText(r, COL_TEST_TIME, "2023/05/06 10:11:12");
    }
    void Choose(const QString& name) {
        ASSERT_TRUE(m_store.SelectProfile(name).Ok());
        m_frame->ApplyLimitProfile();
        Settle();
    }

    CEditListCtrl& List() { return m_page->m_list; }
    QRect CellRect(int r, int c) { return List().visualRect(m_page->Store().index(r, c)); }
    QImage Grab() { return List().viewport()->grab().toImage(); }
    // A pixel of a cell away from its text (at its right end).
    QColor Backdrop(const QImage& img, int r, int c) {
        const QRect cell = CellRect(r, c);
        return img.pixelColor(cell.right() - 3, cell.center().y());
    }
    QString Tip(int r, int c) {
        return List().CellDelegate()->ToolTipFor(m_page->Store().index(r, c));
    }
    QList<QLabel*> Panes() {
        return m_frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    }

    limits::CMemoryProfileStore m_store;
    std::unique_ptr<CPage1> m_page;
};

TEST_F(PassFailLimits, WithoutAProfileThePageAndStatusBarAreAsToday) {
    Build();
    const QColor base = List().palette().color(QPalette::Normal, QPalette::Base);
    const QImage img = Grab();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(Backdrop(img, r, COL_TEST_TIME), base) << r;
        EXPECT_TRUE(Tip(r, COL_LOG).isEmpty()) << r;
    }
    EXPECT_EQ(Panes().size(), 4); // the link pane and the three indicators
    EXPECT_EQ(m_frame->FrameStatusBar().LimitsPane(), nullptr);
    EXPECT_FALSE(m_page->LimitSummary().has_value());
}

TEST_F(PassFailLimits, RowsShowTheirVerdictByColourAndToolTip) {
    Build();
    Choose(kBPlus);
    struct Expected {
        Verdict verdict;
        const char* tip;
    };
    const Expected rows[] = {
        {Verdict::Pass, "Pass: 1490 nm, -27.00 to -8.00 dBm (GPON class B+ ONU receive)"},
        {Verdict::Fail, "Fail: 1490 nm, -27.00 to -8.00 dBm (GPON class B+ ONU receive)"},
        {Verdict::NoLimit, "No limit for this wavelength (GPON class B+ ONU receive)"},
        {Verdict::NoValue, "No value: the power is not a number (1490 nm, -27.00 to -8.00 dBm, "
                           "GPON class B+ ONU receive)"},
    };
    const QImage img = Grab();
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
            EXPECT_EQ(Backdrop(img, r, c), RowColour(rows[r].verdict)) << c;
            EXPECT_EQ(Tip(r, c), QString::fromUtf8(rows[r].tip)) << c;
        }
    }
    // The tool tip as the list shows it when the mouse rests on a cell.
    const QPoint at = CellRect(1, COL_LOG).center();
    QHelpEvent help(QEvent::ToolTip, at, List().viewport()->mapToGlobal(at));
    QApplication::sendEvent(List().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(rows[1].tip));
    QToolTip::hideText();

    // The four colours differ from each other and from the list's own background.
    QSet<QRgb> colours;
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::NoLimit, Verdict::NoValue})
        colours.insert(RowColour(v).rgb());
    colours.insert(List().palette().color(QPalette::Base).rgb());
    EXPECT_EQ(colours.size(), 5);

    // The cells' texts stay as they are.
    EXPECT_EQ(m_page->Store().CellText(1, COL_LOG), "-27.01");
    EXPECT_EQ(m_page->Store().data(m_page->Store().index(3, COL_LOG)).toString(), "LOW");
}

TEST_F(PassFailLimits, StatusBarCountsFollowTheRows) {
    Build();
    Choose(kBPlus);
    QLabel* pane = m_frame->FrameStatusBar().LimitsPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisibleTo(m_frame.get()));
    EXPECT_EQ(pane->text(), "GPON class B+ ONU receive: 1 pass, 1 fail, 1 no limit, 1 no value");
    // Left of the link pane.
    m_frame->resize(1200, 600);
    m_frame->show();
    Settle();
    EXPECT_LT(pane->geometry().left(), m_frame->FrameStatusBar().LinkPane()->geometry().left());

    Append("5", "1490", "-8.00");
    m_page->Store().PublishPendingRows();
    EXPECT_EQ(pane->text(), "GPON class B+ ONU receive: 2 pass, 1 fail, 1 no limit, 1 no value");
    m_page->Store().DeleteRow(1);
    EXPECT_EQ(pane->text(), "GPON class B+ ONU receive: 2 pass, 0 fail, 1 no limit, 1 no value");

    // Another profile, then none: the pane goes, the rows are plain again.
    Choose("GPON class C+ ONU receive");
    EXPECT_EQ(pane->text(), "GPON class C+ ONU receive: 2 pass, 0 fail, 1 no limit, 1 no value");
    Choose(QString());
    EXPECT_FALSE(pane->isVisibleTo(m_frame.get()));
    EXPECT_EQ(Backdrop(Grab(), 0, 0), List().palette().color(QPalette::Normal, QPalette::Base));

    // A system parameter layout is not judged and shows no counts.
    Choose(kBPlus);
    EXPECT_TRUE(pane->isVisibleTo(m_frame.get()));
    m_page->ApplySystemParamLayout();
    EXPECT_FALSE(pane->isVisibleTo(m_frame.get()));
}

// The verdict reads without colour too: the power cell carries a mark of its own shape per
// verdict, which differs between the verdicts also in grey; the other cells and the texts
// carry none.
TEST_F(PassFailLimits, EveryVerdictHasAMarkThatReadsWithoutColour) {
    Build();
    Choose(kBPlus);
    const QImage img = Grab().convertToFormat(QImage::Format_Grayscale8);
    std::vector<QImage> marks;
    for (int r = 0; r < 4; ++r) {
        const QRect mark = VerdictMarkRect(CellRect(r, COL_LOG));
        ASSERT_FALSE(mark.isEmpty());
        const QImage m = img.copy(mark);
        // Something is drawn: the mark is darker than its row's background.
        int darkest = 255;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                darkest = std::min(darkest, qGray(m.pixel(x, y)));
        EXPECT_LT(darkest, 128) << r;
        // The same shape normalised to black on white, so that only the shape counts.
        QImage shape(m.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                shape.setPixel(x, y, qGray(m.pixel(x, y)) < 128 ? 0 : 255);
        marks.push_back(shape);
    }
    for (size_t a = 0; a < marks.size(); ++a)
        for (size_t b = a + 1; b < marks.size(); ++b)
            EXPECT_NE(marks[a], marks[b]) << a << " " << b;
    // No mark in the other cells; the power's text is as it was.
    const QRect other = VerdictMarkRect(CellRect(1, COL_WAVELENGTH));
    EXPECT_EQ(Grab().copy(other).pixelColor(other.width() / 2, other.height() / 2),
              RowColour(Verdict::Fail));
    EXPECT_EQ(m_page->Store().CellText(1, COL_LOG), "-27.01");
}

TEST_F(PassFailLimits, TheCurrentCellHighlightStaysOnTopOfTheRowColour) {
    Build();
    Choose(kBPlus);
    const QRect cell = CellRect(1, COL_DESCRIPTION); // an empty cell: a 47-pixel highlight
    QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    Settle();
    const QImage img = Grab();
    const QColor highlight = List().palette().color(QPalette::Normal, QPalette::Highlight);
    EXPECT_EQ(img.pixelColor(cell.left() + 10, cell.center().y()), highlight);
    EXPECT_EQ(Backdrop(img, 1, COL_DESCRIPTION), RowColour(Verdict::Fail));
    EXPECT_EQ(Backdrop(img, 1, COL_NO), RowColour(Verdict::Fail));
    EXPECT_EQ(List().GetCurRow(), 1);
}

TEST_F(PassFailLimits, SavedFilesAreTheSameWithAProfile) {
    Build();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::deque<QString> paths = {dir.filePath("plain.hif"), dir.filePath("judged.hif")};
    const FileDialogHandler previous = SetFileDialogHandler([&paths](const FileDialogRequest&) {
        FileDialogResult r{true, paths.front(), 0};
        paths.pop_front();
        return r;
    });
    g_nReadMode = READ_HISTORY;
    m_page->Files().OnSaveData();
    Choose(kBPlus);
    m_page->Files().OnSaveData();
    SetFileDialogHandler(previous);
    QFile plain(dir.filePath("plain.hif")), judged(dir.filePath("judged.hif"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(judged.open(QIODevice::ReadOnly));
    const QByteArray bytes = plain.readAll();
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(judged.readAll(), bytes);
}

TEST_F(PassFailLimits, TheSetMenuOpensTheDialogAndItsChoiceIsApplied) {
    Build();
    // The dialog answers as a user would: choose a profile in the list, then OK.
    QString choice = QString::fromLatin1(kBPlus);
    m_onDialog = [&choice](QDialog& dialog) {
        auto* limitsDialog = qobject_cast<CDialogLimits*>(&dialog);
        if (!limitsDialog)
            return int(QDialog::Rejected);
        QComboBox* list = limitsDialog->ChoiceList();
        list->setCurrentIndex(list->findData(choice));
        limitsDialog->OkButton()->click();
        return limitsDialog->result();
    };
    m_frame->OnCommand(ID_SET_LIMITS);
    EXPECT_EQ(m_dialogs, (std::vector<std::string>{"CDialogLimits"}));
    EXPECT_EQ(m_store.SelectedProfileName(), kBPlus);
    ASSERT_NE(m_frame->FrameStatusBar().LimitsPane(), nullptr);
    EXPECT_TRUE(m_frame->FrameStatusBar().LimitsPane()->isVisibleTo(m_frame.get()));
    EXPECT_EQ(m_page->Verdicts().VerdictOf(1), Verdict::Fail);

    choice.clear(); // None
    m_frame->OnCommand(ID_SET_LIMITS);
    EXPECT_TRUE(m_store.SelectedProfileName().isEmpty());
    EXPECT_FALSE(m_page->Verdicts().VerdictOf(1).has_value());
    EXPECT_FALSE(m_frame->FrameStatusBar().LimitsPane()->isVisibleTo(m_frame.get()));
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
