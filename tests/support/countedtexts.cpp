/*
 * Answers from the catalogue only for texts with a count; for the others n is -1, and the null
 * string lets Qt fall back to the source text.
 */
#include "support/countedtexts.h"

CountedTexts::CountedTexts()
{
    m_catalogue.load(QStringLiteral("Morvande_en"), QStringLiteral(":/translations"));
}

bool CountedTexts::isEmpty() const
{
    return m_catalogue.isEmpty();
}

QString CountedTexts::translate(const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    if (n < 0)
        return QString();
    return m_catalogue.translate(context, sourceText, disambiguation, n);
}
