#pragma once

class QHeaderView;
class QString;

// The widths and order of a view's columns kept in the settings store under a group, keys
// "header_geometry" and "header_state".
class HeaderSettings
{
public:
    // Restores what is stored; false when nothing is, so the caller sets its default widths.
    static bool restore(QHeaderView *header, const QString &group);
    static void save(const QHeaderView *header, const QString &group);
};
