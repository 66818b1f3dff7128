#include "views/comparevariants.h"

namespace {

// The value as the comparison type: taken as it is when stored as that type, else
// converted (a failed conversion gives the type's default).
template <typename T>
T valueAs(const QVariant &value, int metaType)
{
    if (value.userType() == metaType)
        return value.value<T>();
    QVariant converted(value);
    if (!converted.convert(metaType))
        return T();
    return converted.value<T>();
}

// -1, 0 or 1; false when either value cannot become the comparison type, so that the caller
// falls back to comparing texts.
template <typename T, typename Compared = T>
bool compareAs(const QVariant &a, const QVariant &b, int metaType, int &result)
{
    if (!a.canConvert(metaType) || !b.canConvert(metaType))
        return false;
    const Compared left = static_cast<Compared>(valueAs<T>(a, metaType));
    const Compared right = static_cast<Compared>(valueAs<T>(b, metaType));
    result = left < right ? -1 : (right < left ? 1 : 0);
    return true;
}

} // namespace

int compareVariants(const QVariant &a, const QVariant &b)
{
    // Texts, the most common sort value, compared in place rather than through copies.
    if (a.userType() == QMetaType::QString && b.userType() == QMetaType::QString)
        return static_cast<const QString *>(a.constData())->compare(*static_cast<const QString *>(b.constData()),
                                                                    Qt::CaseSensitive);
    int result = 0;
    bool typed = false;
    if (a.type() == b.type()) {
        switch (a.type()) {
        case QVariant::Bool:
            typed = compareAs<bool>(a, b, QMetaType::Bool, result);
            break;
        case QVariant::Int:
            typed = compareAs<int>(a, b, QMetaType::Int, result);
            break;
        case QVariant::UInt:
            typed = compareAs<uint>(a, b, QMetaType::UInt, result);
            break;
        case QVariant::LongLong:
            typed = compareAs<qlonglong>(a, b, QMetaType::LongLong, result);
            break;
        case QVariant::ULongLong:
            typed = compareAs<qulonglong>(a, b, QMetaType::ULongLong, result);
            break;
        case QVariant::Double:
            typed = compareAs<double>(a, b, QMetaType::Double, result);
            break;
        case QVariant::Char:
            typed = compareAs<char, qint8>(a, b, QMetaType::Char, result);
            break;
        default:
            break;
        }
    }
    if (typed)
        return result;
    return a.toString().compare(b.toString(), Qt::CaseSensitive);
}
