#include "support/capturedlog.h"

#include "common/log.h"

CapturedLog::CapturedLog()
{
    Log::appendLogWidget(this);
}

CapturedLog::~CapturedLog()
{
    Log::removeLogWidget(this);
}
