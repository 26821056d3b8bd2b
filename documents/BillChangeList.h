#pragma once

#include <QString>

class MemTable;

// The SET list of a saved bill's header, built item by item: an item is written only where
// its value differs from the row the bill was loaded with.
class BillChangeList
{
public:
    explicit BillChangeList(const MemTable &loaded) : m_loaded(loaded) {}

    // A text, quoted; dates as the bill's SQL writes them.
    void text(const char *column, const QString &value);
    void number(const char *column, double value);
    // Whether the number differs from the loaded one.
    bool differs(const char *column, double value) const;
    // An item as it is, whatever was loaded.
    void item(const char *column, const QString &value);
    // The amount in words (cnamt) and its digit boxes, the currency sign in the box left of
    // the highest digit.
    void amountInWords(double amount, const QString &amtunit);

    const MemTable &loaded() const { return m_loaded; }
    // The list without its trailing comma.
    QString list() const;

private:
    const MemTable &m_loaded;
    QString m_list;
};
