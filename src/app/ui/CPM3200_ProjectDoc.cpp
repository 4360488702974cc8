#include "app/ui/CPM3200_ProjectDoc.h"

#include "app/AppTexts.h"

bool CPM3200_ProjectDoc::OnNewDocument() {
    m_strTitle = app_texts::DocumentTitle();
    return true;
}
