#pragma once

#include <QMetaType>

// What the workspace, its floor-plan view and the scene are doing: normal editing of the
// project, or estimating anchor positions from measured ranges (WIN self-localisation).
enum eAppMode {
    eNormalMode = 0,
    eWinlocMode = 1
};

Q_DECLARE_METATYPE(eAppMode)
