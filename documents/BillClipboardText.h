#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The text of a bill that its line menu puts on the clipboard, for a courier form or a
// chat: between lines of dashes, blocks of labelled lines closed by a line of stars, the
// bill's items numbered in braces, and notes set apart by blank lines. Lines end in CRLF.
class BillClipboardText
{
public:
    using Line = std::pair<const char16_t *, QString>;

    BillClipboardText();

    // Each label with its value on a line, then the stars.
    void block(std::initializer_list<Line> lines);
    // The caption, then the items numbered from 1 ("      #1、item;") in braces, then the stars.
    void items(const char16_t *caption, const QStringList &items);
    // A blank line, the label with its value and another blank line, then the stars.
    void note(const char16_t *label, const QString &value);

    // The text, closed by the dashes.
    QString text() const;

private:
    void stars();

    QString m_text;
};
