/*
 * Cuts SQL text into tokens in one pass from left to right, and cuts scripts into statements on
 * top of that. The first character or two of a token decide its kind; quoted runs and comments are
 * taken whole, so a ";" or bracket inside them is not seen as a token. White space yields no
 * token, but each token keeps its offset, which lets callers tell touching tokens from separated
 * ones. Nothing fails here: a quote or comment that does not close becomes an Unterminated token
 * reaching to the end of the text, and the caller decides about it. splitStatements() uses the
 * offsets to slice the original text.
 */
#include "server/sql/SqlTokenizer.h"

namespace {
// As SQLite reads them: only ASCII white space separates, and every character from
// U+0080 up belongs to a name.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isWordStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}

// A digit or "$" may continue a name but not start one: "a1$" is one word, while "1a" is the
// number 1 followed by the word a.
bool isWordPart(QChar c)
{
    return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

QString SqlTokenizer::Token::value() const
{
    switch (kind) {
    case Kind::String: {
        QString s = text.mid(1, text.size() - 2);
        return s.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    case Kind::QuotedName: {
        QString s = text.mid(1, text.size() - 2);
        // Only the doubled form of the name's own quote is an escape; the contents of [...] have
        // none and stay as written.
        if (text.startsWith(u'"'))
            s.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        else if (text.startsWith(u'`'))
            s.replace(QStringLiteral("``"), QStringLiteral("`"));
        return s;
    }
    default:
        return text;
    }
}

bool SqlTokenizer::Token::isWord(QLatin1StringView word) const
{
    return kind == Kind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
}

QList<SqlTokenizer::Token> SqlTokenizer::tokenize(QStringView s)
{
    QList<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Besides storing the token this moves the cursor, so every branch of the loop below must end
    // in one add() or the loop would stand still.
    auto add = [&](Kind kind, qsizetype start, qsizetype end) {
        tokens.append(Token{kind, start, end - start, s.mid(start, end - start).toString()});
        i = end;
    };
    // A quoted run that ends with `close`; a doubled `close` stands for itself
    // (not for [...], which has no escape).
    auto quoted = [&](qsizetype start, QChar close, bool doubling, Kind kind) {
        qsizetype j = start + 1;
        while (j < n) {
            if (s[j] == close) {
                // In 'a''b' the quote after a has a twin behind it: both are skipped and the run
                // goes on to the last quote.
                if (doubling && j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                add(kind, start, j + 1);
                return;
            }
            ++j;
        }
        add(Kind::Unterminated, start, n);
    };

    while (i < n) {
        const QChar c = s[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype j = i + 2;
            while (j < n && s[j] != u'\n')
                ++j;
            add(Kind::Comment, start, j);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            if (end < 0)
                add(Kind::Unterminated, start, n);
            else
                add(Kind::Comment, start, end + 2);
        } else if (c == u'\'') {
            quoted(start, u'\'', true, Kind::String);
        } else if (c == u'"') {
            quoted(start, u'"', true, Kind::QuotedName);
        } else if (c == u'`') {
            quoted(start, u'`', true, Kind::QuotedName);
        } else if (c == u'[') {
            quoted(start, u']', false, Kind::QuotedName);
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            qsizetype j = i;
            if (c == u'0' && j + 1 < n && (s[j + 1] == u'x' || s[j + 1] == u'X')) {
                j += 2;
                while (j < n && (isDigit(s[j]) || QStringLiteral("abcdefABCDEF").contains(s[j])))
                    ++j;
            } else {
                while (j < n && isDigit(s[j]))
                    ++j;
                if (j < n && s[j] == u'.') {
                    ++j;
                    while (j < n && isDigit(s[j]))
                        ++j;
                }
                if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                    // k looks ahead past the sign and j follows only when a digit is there: "1e+5"
                    // is one number, but "1e+x" is 1, e, + and x.
                    qsizetype k = j + 1;
                    if (k < n && (s[k] == u'+' || s[k] == u'-'))
                        ++k;
                    if (k < n && isDigit(s[k])) {
                        j = k;
                        while (j < n && isDigit(s[j]))
                            ++j;
                    }
                }
            }
            add(Kind::Number, start, j);
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordPart(s[j]))
                ++j;
            add(Kind::Word, start, j);
        } else {
            static const QStringList pairs = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>", "->"};
            const QString two = s.mid(i, 2).toString();
            add(Kind::Symbol, start, pairs.contains(two) ? i + 2 : i + 1);
        }
    }
    return tokens;
}

QStringList SqlTokenizer::splitStatements(QStringView script)
{
    QStringList statements;
    qsizetype start = 0;
    bool content = false;
    // A trigger's body holds statements of its own: its ";" end the statement only after
    // the body's "end" (a "case" has an "end" of its own).
    int words = 0;
    bool trigger = false, inBody = false, bodyDone = false;
    // Counts the "case" words still open in a body. An "end" met while one is open closes that
    // case; at zero it is the body's own.
    int cases = 0;
    const QList<Token> tokens = tokenize(script);
    for (const Token &t : tokens) {
        if (t.isSymbol(';') && (!trigger || !inBody || bodyDone)) {
            if (content)
                statements.append(script.mid(start, t.pos - start).trimmed().toString());
            start = t.pos + 1;
            content = false;
            words = 0;
            trigger = inBody = bodyDone = false;
            cases = 0;
        } else if (t.kind != Kind::Comment) {
            content = true;
            if (t.kind != Kind::Word)
                continue;
            ++words;
            // The word counts only near the start, as in "create trigger" or "create temp
            // trigger"; further on it may be a name.
            if (words <= 3 && t.isWord(QLatin1StringView("trigger")))
                trigger = true;
            else if (trigger && !inBody && t.isWord(QLatin1StringView("begin")))
                inBody = true;
            else if (inBody && t.isWord(QLatin1StringView("case")))
                ++cases;
            else if (inBody && t.isWord(QLatin1StringView("end")) && cases-- == 0)
                bodyDone = true;
        }
    }
    // The last statement needs no ";" behind it.
    if (content)
        statements.append(script.mid(start).trimmed().toString());
    return statements;
}
