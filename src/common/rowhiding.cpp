/*
 * Suspends a table's vertical header updates for a scope, and applies a row predicate inside one
 * such scope.
 */
#include "common/rowhiding.h"

#include <QHeaderView>
#include <QTableView>

SectionChanges::SectionChanges(QTableView *table)
    : m_header(table->verticalHeader())
    , m_wasEnabled(m_header->updatesEnabled())
{
    m_header->setUpdatesEnabled(false);
}

SectionChanges::~SectionChanges()
{
    // Puts back the saved state rather than true, so a nested scope leaves updates off for the
    // outer one.
    m_header->setUpdatesEnabled(m_wasEnabled);
}

void setRowsHidden(QTableView *table, const std::function<bool(int row)> &hidden, int first)
{
    const SectionChanges changes(table);
    // Without a model the count is 0 and hidden is never called.
    const int rows = table->model() ? table->model()->rowCount(table->rootIndex()) : 0;
    for (int row = qMax(0, first); row < rows; ++row) {
        const bool hide = hidden(row);
        if (table->isRowHidden(row) != hide)
            table->setRowHidden(row, hide);
    }
}
