#pragma once
// The document: it carries no data (all measurements live in the pages) and only holds the
// title the window shows before the language sets the caption.
#include <QByteArray>

class CPM3200_ProjectDoc {
public:
    // Empties the document and names it "Kavrin"; always succeeds.
    bool OnNewDocument();

    // The title, GBK bytes.
    const QByteArray& GetTitle() const { return m_strTitle; }

private:
    QByteArray m_strTitle;
};
