#pragma once
// Names and their upper case in the code page, for every place that upper-cases a name: letters
// whose upper case the code page lacks (ß, µ) stay, ÿ becomes Ÿ, a character the code page
// does not hold at all is kept as it is (the places that take typed names refuse it).
#include <QString>
#include <QtTest>

namespace uppercases {

inline void addColumnsAndRows()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("upper");
    QTest::newRow("sharp s") << QStringLiteral("Hans Groß") << QStringLiteral("HANS GROß");
    QTest::newRow("micro sign") << QStringLiteral("µ-team") << QStringLiteral("µ-TEAM");
    QTest::newRow("y with diaeresis") << QStringLiteral("ÿves") << QStringLiteral("ŸVES");
    QTest::newRow("e acute") << QStringLiteral("élise") << QStringLiteral("ÉLISE");
    QTest::newRow("euro sign") << QStringLiteral("€uro") << QStringLiteral("€URO");
    QTest::newRow("outside the code page") << QStringLiteral("łukasz") << QStringLiteral("łUKASZ");
}

}  // namespace uppercases
