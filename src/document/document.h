#pragma once

#include "document/iproperties.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QVariant>

class PlaceModel;

// One open project: its project properties and the extra headers of every server request made
// for it. Worker threads (transfers, token refresh) read and write the properties and headers
// while the GUI thread reads them too, so both are guarded by one lock and handed out as copies.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    int getNumber() const { return m_number; }

    IProperties getProperties() const;
    void setProperties(const IProperties &properties);
    QString getProjectProperty(const QString &key) const;
    void setProjectProperty(const QString &key, const QVariant &value);

    QString getProjectName() const;
    QString getServerIP() const;
    QString getProjectToken() const;

    // Sites, areas and floor plans of the project; created with the document, never replaced.
    PlaceModel *getPlaceModel() const { return m_placeModel; }

    QHash<QString, QVariant> getHeaders() const;
    void setHeaders(const QHash<QString, QVariant> &headers);
    void appendHeader(const QString &name, const QString &value);
    void removeHeader(const QString &name);

private:
    static int m_global_number;
    int m_number = 0;
    PlaceModel *m_placeModel = nullptr;
    mutable QMutex m_mutex;
    IProperties m_properties;
    QHash<QString, QVariant> m_headers;
};
