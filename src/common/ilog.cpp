/*
 * Defines the sink interface's virtual destructor out of line.
 */
#include "common/ilog.h"

ILog::~ILog() = default;
