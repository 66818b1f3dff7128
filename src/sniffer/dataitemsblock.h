#pragma once

#include "sniffer/dataitem.h"

#include <QVector>

class MacMessage;

// The parameter list of a server request carried in a data frame, with the node it is about.
// Owner and kind stay 0 and the list empty unless the frame is such a request throughout.
class DataItemsBlock
{
public:
    DataItemsBlock() = default;
    explicit DataItemsBlock(const MacMessage &message);

    unsigned long long owner() const { return m_owner; }
    int kind() const { return m_kind; }
    const QVector<DataItem> &items() const { return m_items; }
    // The first item of that type at or after from, or -1.
    int indexOf(int type, int from = 0) const;

private:
    unsigned long long m_owner = 0;
    int m_kind = 0;
    QVector<DataItem> m_items;
};
