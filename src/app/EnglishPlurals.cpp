#include "EnglishPlurals.h"

#include <QCoreApplication>
#include <QTranslator>

namespace app
{

void installEnglishPlurals(QCoreApplication* application)
{
    auto* plurals = new QTranslator(application);
    // Built in: only a broken build lacks it, and then the texts show their "(s)".
    if (!plurals->load(QStringLiteral(":/i18n/tarvelle_en.qm")))
        qWarning("tarvelle: the English plurals are missing from the program's resources");
    QCoreApplication::installTranslator(plurals);
}

} // namespace app
