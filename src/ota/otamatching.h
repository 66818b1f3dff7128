#pragma once

#include <QVariantMap>

class DataNode;

// Whether a node already runs the loaded firmware (matched) and whether the firmware suits
// the node's hardware (compatible), judged from the firmware file record (or one component
// record of a package) and the parameters the node last reported ("hw_info", "host_fw").
// Record texts ("GIT", "CRC", "CBID") compare exactly, letter case included; an empty
// record reads as a package without components. node must not be null.
namespace OTA {

// Dispatch by "FileType": 0 package, 1 module image, 2 host image; any other type is
// neither matched nor compatible.
bool isNodeMatched(const QVariantMap &file, const DataNode *node);
bool isNodeCompatible(const QVariantMap &file, const DataNode *node);

bool isModuleMatched(const QVariantMap &file, const DataNode *node);
bool isHostMatched(const QVariantMap &file, const DataNode *node);
bool isPackageMatched(const QVariantMap &file, const DataNode *node);

bool isModuleCompatible(const QVariantMap &file, const DataNode *node);
bool isHostCompatible(const QVariantMap &file, const DataNode *node);
bool isPackageCompatible(const QVariantMap &file, const DataNode *node);

} // namespace OTA
