#pragma once

#include <QString>

// One column of the goods record as the edit form holds it when a save starts.
struct GoodsField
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

    static GoodsField makeText(const QString &column, const QString &text)
    {
        GoodsField f;
        f.column = column;
        f.text = text;
        return f;
    }
    static GoodsField makeNumber(const QString &column, double number)
    {
        GoodsField f;
        f.column = column;
        f.kind = Kind::Number;
        f.number = number;
        return f;
    }
    static GoodsField makeCategory(const QString &column, qint64 id)
    {
        GoodsField f;
        f.column = column;
        f.kind = Kind::Category;
        f.id = id;
        return f;
    }
    static GoodsField makeFlag(const QString &column, bool flag)
    {
        GoodsField f;
        f.column = column;
        f.kind = Kind::Flag;
        f.flag = flag;
        return f;
    }
};
