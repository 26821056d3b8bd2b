#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDialog;
class QWidget;

// Windows that core must open but that live in later layers (the operation log, the
// attachment gallery, the editors behind the lookup panels) are made through factories
// that app/ registers at start, by the window's class name. The members a caller hands
// over travel by name ("LogBillID" -> 42); the factory sets them on the new window.
// UI thread only.
class WindowFactoryRegistry
{
public:
    using Factory = std::function<QDialog *(QWidget *owner, const QVariantMap &members)>;
    // Tabbed child windows of the main window are plain widgets, not dialogs.
    using ChildFactory = std::function<QWidget *(QWidget *owner, const QVariantMap &members)>;

    static WindowFactoryRegistry &instance();

    void add(const QString &name, Factory factory); // replaces a factory of that name
    void remove(const QString &name);
    bool contains(const QString &name) const { return m_factories.contains(name); }

    // A new window, or nullptr when no factory has that name.
    QDialog *create(const QString &name, QWidget *owner, const QVariantMap &members = {}) const;
    // Creates the window, shows it modally and frees it. False when there is no factory.
    bool showModal(const QString &name, QWidget *owner, const QVariantMap &members = {}) const;

    void addChild(const QString &name, ChildFactory factory);
    void removeChild(const QString &name);
    bool containsChild(const QString &name) const { return m_children.contains(name); }
    // A new child window, or nullptr when no child factory has that name.
    QWidget *createChild(const QString &name, QWidget *owner, const QVariantMap &members = {}) const;

private:
    QHash<QString, Factory> m_factories;
    QHash<QString, ChildFactory> m_children;
};
