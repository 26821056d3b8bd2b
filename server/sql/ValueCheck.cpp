#include "server/sql/ValueCheck.h"

#include "server/sql/SqlTranslator.h"

#include <cmath>

QString ValueCheck::tooLong(const QString &caption, int length)
{
    return QStringLiteral("“%1”的内容太长，最多只能有%2个字符！").arg(caption, QString::number(length));
}

QString ValueCheck::controlCharacter(const QString &caption)
{
    return QStringLiteral("“%1”中含有无效的控制字符！").arg(caption);
}

QString ValueCheck::notFinite(const QString &caption)
{
    return QStringLiteral("“%1”必须是有效的数字！").arg(caption);
}

bool ValueCheck::isNotFinite(const QString &text)
{
    static const QStringList around = notFinite(QStringLiteral("\x01")).split(u'\x01');
    return around.size() == 2 && text.size() > around[0].size() + around[1].size() &&
           text.startsWith(around[0]) && text.endsWith(around[1]);
}

QString ValueCheck::refusal(const QString &caption, const QString &declaredType, const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        return std::isfinite(value.toDouble()) ? QString() : notFinite(caption);
    }
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F)
            return controlCharacter(caption);
    }
    const int length = SqlTranslator::declaredLength(declaredType);
    if (length >= 0 && text.size() > length)
        return tooLong(caption, length);
    return {};
}
