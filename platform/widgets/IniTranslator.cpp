/*
 * Reads the section of a text file whose name is the locale number into a table and answers Qt's
 * translation lookups from it. Keys have the form "context|source", built while loading and again
 * in translate, so the two must stay identical in form.
 */
#include "platform/widgets/IniTranslator.h"

#include <QFile>
#include <QStringConverter>
#include <QStringList>

namespace {

QString iniTranslatorUnescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept. Before a character other
        // than n or t it is dropped, so a doubled backslash gives one.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += next;
    }
    return out;
}

} // namespace

IniTranslator::IniTranslator(QObject *parent) : QTranslator(parent) {}

bool IniTranslator::loadFile(const QString &fileName, int locale)
{
    // Cleared before opening, so a failed load leaves no texts of an earlier file.
    m_texts.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The encoding is recognised by a byte order mark; without one the file is read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decode(encoding);
    QString text = decode(bytes);
    // A mark left in the text would cling to the first line and hide a section header there.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const QString wanted = QString::number(locale);
    bool inSection = false;
    bool found = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed() == wanted;
            // Once set it survives later sections, and a matching section without entries counts
            // as found.
            found = found || inSection;
            continue;
        }
        if (!inSection)
            continue;
        // The text itself may hold "=": the replacement follows the first one after the "|".
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        const qsizetype eq = bar < 0 ? -1 : line.indexOf(QLatin1Char('='), bar + 1);
        if (bar <= 0 || eq < 0)
            continue;
        // "Main|Save=A=B" stores "A=B" under "Main|Save". The context is trimmed, but spaces
        // around the source text remain part of the key.
        m_texts.insert(line.left(bar).trimmed() + QLatin1Char('|') +
                           iniTranslatorUnescape(line.mid(bar + 1, eq - bar - 1)),
                       iniTranslatorUnescape(line.mid(eq + 1)));
    }
    return found;
}

QString IniTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    // A null string tells Qt that there is no entry here, and it goes on to other translators or
    // the source text. Disambiguation and plural count play no part in the lookup.
    if (m_texts.isEmpty() || !context || !sourceText)
        return {};
    return m_texts.value(QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText));
}
