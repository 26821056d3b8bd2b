#pragma once

#include <QList>
#include <QString>

// Splits SQL text into tokens the way SQLite reads it, so that a check on the tokens
// cannot be fooled by a quote, a bracket or a comment: 'it''s; fine' is one string,
// [a;b] and "a;b" are one name each, and a comment is a token of its own.
class SqlTokenizer
{
public:
    enum class Kind
    {
        Word,         // identifier or keyword
        Number,       // 12, 1.5, .5, 1e3, 0x1F
        String,       // '...' with '' inside
        QuotedName,   // "...", [...] or `...`
        Symbol,       // operators and punctuation, ";" among them
        Comment,      // -- to the end of the line, or /* ... */
        Unterminated, // a string, name or comment that does not end
    };
    struct Token
    {
        Kind kind;
        qsizetype pos; // offset in the text
        qsizetype length;
        QString text; // as written, quotes included
        // A Word's text, or a QuotedName's or String's contents with the quoting undone.
        QString value() const;
        bool isWord(QLatin1StringView word) const;
        bool isSymbol(char c) const
        {
            return kind == Kind::Symbol && text.size() == 1 && text[0] == QLatin1Char(c);
        }
    };

    static QList<Token> tokenize(QStringView sql);
    // The statements of a script, split at ";" outside strings, names and comments;
    // statements holding only comments and white space are dropped.
    static QStringList splitStatements(QStringView script);
};
