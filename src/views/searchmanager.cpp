#include "views/searchmanager.h"

#include <QTextEdit>

SearchManager *SearchManager::GetInstance()
{
    // Lives until the process ends: editors register at any time of the run.
    static SearchManager *instance = new SearchManager;
    return instance;
}

void SearchManager::appendEditor(QTextEdit *editor)
{
    if (editor && !m_editors.contains(editor))
        m_editors.append(editor);
}
