#pragma once

#include <QString>

// One column of a goods or customer record as its edit form holds it when a save starts.
struct RecordField
{
    enum class Kind
    {
        Text,     // quoted; an insert leaves an empty one out
        Number,   // unquoted, always sent
        Category, // the category id; an insert leaves 0 out
        Flag,     // 1 or 0, always sent
    };

    QString column;
    Kind kind = Kind::Text;
    QString text;
    double number = 0.0;
    qint64 id = 0;
    bool flag = false;
    bool nullWhenZero = false; // a category of 0 is written NULL in a SET list

    static RecordField makeText(const QString &column, const QString &text)
    {
        RecordField f;
        f.column = column;
        f.text = text;
        return f;
    }
    static RecordField makeNumber(const QString &column, double number)
    {
        RecordField f;
        f.column = column;
        f.kind = Kind::Number;
        f.number = number;
        return f;
    }
    static RecordField makeCategory(const QString &column, qint64 id, bool nullWhenZero = false)
    {
        RecordField f;
        f.column = column;
        f.kind = Kind::Category;
        f.id = id;
        f.nullWhenZero = nullWhenZero;
        return f;
    }
    static RecordField makeFlag(const QString &column, bool flag)
    {
        RecordField f;
        f.column = column;
        f.kind = Kind::Flag;
        f.flag = flag;
        return f;
    }
};
