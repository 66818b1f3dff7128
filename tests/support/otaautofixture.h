#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class DataNode;
class Document;
class OTAAutoProcess;
class OTAPageService;
class SimFixture;

// A project of radio nodes for the automatic firmware update, on the simulated fleet.
//
// A node is described by one JSON object: {"mac", "id" (node id, hence its short address),
// "type" (default "WIN"), "charging" (default true), "parent" ("parent_mac_address"), "params"
// (node parameters the document already holds), "nbrs" (the neighbour list the simulated node
// reports)}.
class OtaAutoFixture
{
public:
    // Sets the started server's fleet to answer quickly, without heartbeats.
    explicit OtaAutoFixture(SimFixture &sim);
    ~OtaAutoFixture();

    // The document with these nodes, current; live on the simulated air with the gateway's
    // page service answering from record when live is true.
    bool build(const QList<QJsonObject> &nodes, bool live, const QVariantMap &record = QVariantMap());
    // Everything back as before build: no current document, no faults, a quiet fleet.
    void tearDown();

    Document *document() const { return m_document.get(); }
    DataNode *node(const QString &mac) const;
    QList<DataNode *> nodes() const { return m_nodes; }

    // A module image of 1,000 bytes (four pages of 256 bytes) with its record.
    static QVariantMap moduleRecord(const QString &folder, quint32 git = 0x00ABCDEF, quint16 hardware = 0x0701);

    // Runs work on a thread of its own with the process's parameter client open, keeping
    // this thread's events turning until it ends; false when it did not end in time.
    static bool onWorker(OTAAutoProcess &process, const std::function<void()> &work, int timeoutMs = 60000);

    // The messages posted to the message queue, in order: objects ({"mac", "plist"}) or hex frames.
    QList<QJsonValue> queueMessages() const;

private:
    SimFixture &m_sim;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<OTAPageService> m_pages;
    QList<DataNode *> m_nodes;
};
