/*
 * Gives the container base its one out-of-line member, the virtual destructor.
 */
#include "storage/iconnector.h"

IConnector::~IConnector() = default;
