#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <type_traits>

class ReportElement;

// What a property holds, so that the designer picks an editor and the XML writer a form.
enum class ReportPropertyType
{
    Text,
    Number,
    Integer,
    Bool,
    Color,
    Choice
};

struct ReportPropertyInfo
{
    QString name;
    ReportPropertyType type = ReportPropertyType::Text;
    QStringList choices;  // Choice: the names, in the order of the enum's values
    bool content = false; // long text written as a child element rather than an attribute
};

// The editable properties of one element class: names with typed accessors onto public
// members. The XML reader and writer and the designer all go through this table, so a
// property added here is saved, loaded and editable at once.
class ReportPropertyList
{
public:
    using Getter = std::function<QVariant(const ReportElement &)>;
    using Setter = std::function<bool(ReportElement &, const QVariant &)>;
    struct Entry
    {
        ReportPropertyInfo info;
        Getter get;
        Setter set;
    };

    template <class T> void text(const char *name, QString T::*m, bool content = false)
    {
        add(
            {QString::fromLatin1(name), ReportPropertyType::Text, {}, content},
            [m](const ReportElement &e) { return QVariant(static_cast<const T &>(e).*m); },
            [m](ReportElement &e, const QVariant &v) {
                static_cast<T &>(e).*m = v.toString();
                return true;
            });
    }
    template <class T> void number(const char *name, double T::*m)
    {
        add(
            {QString::fromLatin1(name), ReportPropertyType::Number},
            [m](const ReportElement &e) { return QVariant(static_cast<const T &>(e).*m); },
            [m](ReportElement &e, const QVariant &v) { return toNumber(v, static_cast<T &>(e).*m); });
    }
    template <class T> void integer(const char *name, int T::*m)
    {
        add(
            {QString::fromLatin1(name), ReportPropertyType::Integer},
            [m](const ReportElement &e) { return QVariant(static_cast<const T &>(e).*m); },
            [m](ReportElement &e, const QVariant &v) { return toInteger(v, static_cast<T &>(e).*m); });
    }
    template <class T> void boolean(const char *name, bool T::*m)
    {
        add(
            {QString::fromLatin1(name), ReportPropertyType::Bool},
            [m](const ReportElement &e) { return QVariant(static_cast<const T &>(e).*m); },
            [m](ReportElement &e, const QVariant &v) { return toBool(v, static_cast<T &>(e).*m); });
    }
    template <class T> void color(const char *name, QColor T::*m)
    {
        add(
            {QString::fromLatin1(name), ReportPropertyType::Color},
            [m](const ReportElement &e) { return QVariant(colorName(static_cast<const T &>(e).*m)); },
            [m](ReportElement &e, const QVariant &v) { return toColor(v, static_cast<T &>(e).*m); });
    }
    template <class T, class E> void choice(const char *name, E T::*m, const QStringList &names)
    {
        static_assert(std::is_enum_v<E>);
        add(
            {QString::fromLatin1(name), ReportPropertyType::Choice, names},
            [m, names](const ReportElement &e) {
                const int i = int(static_cast<const T &>(e).*m);
                return QVariant(i >= 0 && i < names.size() ? names[i] : QString());
            },
            [m, names](ReportElement &e, const QVariant &v) {
                int i = 0;
                if (!toChoice(v, names, i))
                    return false;
                static_cast<T &>(e).*m = E(i);
                return true;
            });
    }
    void add(const ReportPropertyInfo &info, Getter get, Setter set);
    void append(const ReportPropertyList &other);

    const Entry *find(const QString &name) const; // names compare case-insensitively
    const QVector<Entry> &entries() const { return m_entries; }

    // Conversions from what the XML reader (text) or the designer (typed) hands in; false
    // leaves the target unchanged.
    static bool toNumber(const QVariant &v, double &out);
    static bool toInteger(const QVariant &v, int &out);
    static bool toBool(const QVariant &v, bool &out);
    static bool toColor(const QVariant &v, QColor &out);
    static bool toChoice(const QVariant &v, const QStringList &names, int &out);
    static QString colorName(const QColor &c); // "" for no colour, else #rrggbb or #aarrggbb

private:
    QVector<Entry> m_entries;
};
