#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small node-parameter schema files for tests, written into a test's own folder.
namespace ParamSchemaFiles {

// A schema text naming version (no version line when empty) with one entry per jname,
// numbered from 0, each named "Parameter <jname>" of format "UINT8".
QByteArray schemaText(const QString &version, const QStringList &jnames);
// Writes bytes to dir/name and returns the path.
QString write(const QString &dir, const QString &name, const QByteArray &bytes);
// The built-in schema's text as the application ships it.
QByteArray builtInText();

} // namespace ParamSchemaFiles
