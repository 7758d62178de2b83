#pragma once
// Optional values as text, so that QCOMPARE shows both sides when they differ.
#include <QString>
#include <optional>

inline QString shown(const std::optional<QString> &v)
{
    return v ? QLatin1Char('"') + *v + QLatin1Char('"') : QStringLiteral("nullopt");
}

inline QString shown(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("nullopt");
}
