#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The inputs and outputs of one job of the self-localisation solver: the nodes' neighbour
// lists, the clusters, the devices (anchors with known or sought positions), the measured
// ranges and the errors a failed run reports. Positions and ranges are millimetres. Used on
// the GUI thread only; the solver itself is a subclass.
class WinLocCalculatorBase : public QObject
{
    Q_OBJECT
public:
    enum eErrors {
        Success = 0,
        DeviceInfoMissing = 1,
        NoRanges = 2,
        NoAnchorSelected = 3,
        NotEnoughRanges = 4,
        InsufficientRangeData = 5,
        NotEnoughLockedRanges = 6,
        ShapeFailed = 7,
        PositionsFailed = 8,
        LocalizationFailed = 9,
    };

    struct Neighbor
    {
        QString address;   // short radio address, upper case
        int lqi = 0;
    };
    struct Device
    {
        QString mac;   // trimmed, upper case
        int x = 0;
        int y = 0;
        int z = 0;
        bool locked = false;     // the position is known and fixed
        bool selected = false;   // the position is to be computed and written back
        // Where the installer has the anchor now (its working position): it tells the solver
        // which of the equally good answers (mirror image, turn) the installer means.
        int hintX = 0;
        int hintY = 0;
    };
    struct Range
    {
        QString mac_a;
        QString mac_b;
        int range = 0;
        int std = 0;
    };
    struct Error
    {
        int code = Success;
        QVariant arg1;
        QVariant arg2;
    };

    explicit WinLocCalculatorBase(QObject *parent = nullptr);
    ~WinLocCalculatorBase() override;

    // Groups the nodes into clusters over their neighbour lists; the base cannot.
    virtual bool initClusters();
    // Runs the solver over the inputs; the base cannot.
    virtual bool solve();

    void appendCluster(int id, const QStringList &list) { m_clusters.insert(id, list); }
    void clearClusters() { m_clusters.clear(); }
    const QHash<int, QStringList> &clusters() const { return m_clusters; }

    void appendDevice(const Device &device) { m_devices.insert(device.mac, device); }
    const QHash<QString, Device> &devices() const { return m_devices; }

    void appendRange(const Range &range) { m_ranges.append(range); }
    const QList<Range> &ranges() const { return m_ranges; }

    // Replaces an earlier list of the address; addresses keep the order of their first list.
    void appendNeighbors(const QString &address, const QList<Neighbor> &list);
    const QHash<QString, QList<Neighbor>> &neighbors() const { return m_neighbors; }
    const QStringList &neighborAddresses() const { return m_neighborOrder; }

    void appendError(int code, const QVariant &arg1 = QVariant(), const QVariant &arg2 = QVariant());
    const QList<Error> &errors() const { return m_errors; }

    // "Error <code>: " and the code's text, with the arguments filled in.
    static QString displayError(const Error &error);

private:
    QHash<QString, QList<Neighbor>> m_neighbors;
    QStringList m_neighborOrder;
    QHash<int, QStringList> m_clusters;
    QHash<QString, Device> m_devices;
    QList<Range> m_ranges;
    QList<Error> m_errors;
};
