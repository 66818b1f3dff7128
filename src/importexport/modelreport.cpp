#include "importexport/modelreport.h"

QString ModelReport::m_dir;

void ModelReport::SetDir(const QString &dir)
{
    m_dir = dir;
}

QString ModelReport::GetDir()
{
    return m_dir;
}
