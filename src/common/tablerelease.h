#pragma once

class QTableWidget;
class QWidget;

// Lets a table widget that may hold hundreds of thousands of cells (a large file's) go a
// slice of rows at a time after the event loop's turns, rather than all at once while its
// window closes: the table is hidden at once and kept by keeper, the window the closing one
// belongs to, until its last row is gone; then it is deleted and the memory it held is handed
// back (releaseFreedMemorySoon). Without a keeper, or for a small table, it is deleted now.
void releaseTableInSlices(QTableWidget *table, QWidget *keeper);
