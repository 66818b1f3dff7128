#include "document/document.h"

#include "document/placemodel.h"

int Document::m_global_number = 0;

Document::Document(QObject *parent)
    : QObject(parent)
    , m_number(++m_global_number)
    , m_placeModel(new PlaceModel(this))
{
}

Document::~Document() = default;

IProperties Document::getProperties() const
{
    QMutexLocker lock(&m_mutex);
    return m_properties;
}

void Document::setProperties(const IProperties &properties)
{
    QMutexLocker lock(&m_mutex);
    m_properties = properties;
}

QString Document::getProjectProperty(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_properties.value(key).toString();
}

void Document::setProjectProperty(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_properties.insert(key, value);
}

QString Document::getProjectName() const
{
    return getProjectProperty(QStringLiteral("project"));
}

QString Document::getServerIP() const
{
    return getProjectProperty(QStringLiteral("url"));
}

QString Document::getProjectToken() const
{
    return getProjectProperty(QStringLiteral("project_token"));
}

QHash<QString, QVariant> Document::getHeaders() const
{
    QMutexLocker lock(&m_mutex);
    return m_headers;
}

void Document::setHeaders(const QHash<QString, QVariant> &headers)
{
    QMutexLocker lock(&m_mutex);
    m_headers = headers;
}

void Document::appendHeader(const QString &name, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    m_headers.insert(name, value);
}

void Document::removeHeader(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_headers.remove(name);
}
