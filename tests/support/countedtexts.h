#pragma once

#include <QTranslator>

// The counted texts of the English catalogue for a test program: "1 anchor", "2 anchors", as
// the program shows them, where the code writes the plural alone ("%Ln anchors"). Every other
// text stays as the code writes it, which is what the tests expect; the program itself loads
// the whole catalogue (StartUp::installTranslators). Installed by TestEnvironment.
class CountedTexts : public QTranslator
{
public:
    CountedTexts();

    bool isEmpty() const override;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

private:
    QTranslator m_catalogue;
};
