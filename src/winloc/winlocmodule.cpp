#include "winloc/winlocmodule.h"

#include "app/mainwindow.h"

WinLocModule *WinLocModule::m_pInstance = nullptr;

void WinLocModule::InitInstance(MainWindow *window)
{
    delete m_pInstance;
    m_pInstance = new WinLocModule(window);
}

WinLocModule *WinLocModule::GetInstance()
{
    return m_pInstance;
}

WinLocModule::WinLocModule(MainWindow *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("WinLocModule"));
}

WinLocModule::~WinLocModule()
{
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

void WinLocModule::clear()
{
}

void WinLocModule::onVornSettingsChanged(QString key, QVariant value)
{
    Q_UNUSED(key)
    Q_UNUSED(value)
}
