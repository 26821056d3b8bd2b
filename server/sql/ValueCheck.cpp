/*
 * Words the refusals of unfit column values and recognises them again by their text. refusal()
 * picks the check by the value's type: a floating-point number must be finite, a string must be
 * free of control characters and then fit its column, and other types pass. The recognisers
 * rebuild each message around a marker in the caption's place, so both sides share one wording.
 */
#include "server/sql/ValueCheck.h"

#include "server/sql/SqlTranslator.h"

#include <QRegularExpression>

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

QString ValueCheck::outOfRange(const QString &caption)
{
    return QStringLiteral("“%1”的数值太大，不能保存！").arg(caption);
}

namespace {
// Whether `text` is `shape` with its one caption (and any count) filled in.
bool hasShape(const QString &text, const QString &shape)
{
    // The marker cuts the shape into the words before and after the caption; the strict size test
    // demands a caption at least one character long.
    const QStringList around = shape.split(u'\x01');
    return around.size() == 2 && text.size() > around[0].size() + around[1].size() &&
           text.startsWith(around[0]) && text.endsWith(around[1]);
}
} // namespace

bool ValueCheck::isNotFinite(const QString &text)
{
    return hasShape(text, notFinite(QStringLiteral("\x01")));
}

bool ValueCheck::isRefusal(const QString &text)
{
    if (!text.startsWith(u'“'))
        return false;
    static const QRegularExpression count(QStringLiteral("\\d+"));
    QString shape = text;
    // Digits become 0 so that a length of 50 or 200 matches the message made with 0.
    shape.replace(count, QStringLiteral("0"));
    return isNotFinite(text) || hasShape(text, outOfRange(QStringLiteral("\x01"))) ||
           hasShape(text, controlCharacter(QStringLiteral("\x01"))) ||
           hasShape(shape, tooLong(QStringLiteral("\x01"), 0));
}

QString ValueCheck::refusal(const QString &caption, const QString &declaredType, const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        return std::isfinite(value.toDouble()) ? QString() : notFinite(caption);
    }
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    for (const QChar c : text)
        if (isControlCharacter(c.unicode()))
            return controlCharacter(caption);
    const int length = SqlTranslator::declaredLength(declaredType);
    if (length >= 0 && text.size() > length)
        return tooLong(caption, length);
    return {};
}
