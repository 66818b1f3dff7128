/*
 * Composes small schema texts, puts bytes on disk and reads the schema embedded in the program's
 * Qt resources.
 */
#include "support/paramschemafiles.h"

#include <QFile>

namespace ParamSchemaFiles {

QByteArray schemaText(const QString &version, const QStringList &jnames)
{
    QByteArray text;
    if (!version.isEmpty())
        text += "// Version: v" + version.toUtf8() + "\n";
    text += "json = {\n  hw_param = (\n";
    for (int i = 0; i < jnames.size(); ++i) {
        const QByteArray jname = jnames.at(i).toUtf8();
        // Commas only separate entries: two jnames give num 0 ending in "}," and num 1 ending in
        // "}".
        text += "    { num = " + QByteArray::number(i) + "; name = \"Parameter " + jname + "\"; jname = \"" + jname
            + "\"; format = \"UINT8\"; }" + (i + 1 < jnames.size() ? "," : "") + "\n";
    }
    text += "  );\n};\n";
    return text;
}

QString write(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    // QFile creates no folders, so dir has to exist; the path is returned even when opening fails.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

QByteArray builtInText()
{
    QFile file(QStringLiteral(":/config/rtls"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ParamSchemaFiles
