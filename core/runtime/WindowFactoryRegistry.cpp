/*
 * Makes windows by name from two separate tables, one for dialogs and one for child widgets, so
 * the same name may stand in both. Modal showing builds on plain creation, which leaves the new
 * window to the caller.
 */
#include "core/runtime/WindowFactoryRegistry.h"

#include <QDialog>
#include <QPointer>

WindowFactoryRegistry &WindowFactoryRegistry::instance()
{
    static WindowFactoryRegistry registry;
    return registry;
}

void WindowFactoryRegistry::add(const QString &name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

void WindowFactoryRegistry::remove(const QString &name)
{
    m_factories.remove(name);
}

QDialog *WindowFactoryRegistry::create(const QString &name, QWidget *owner, const QVariantMap &members) const
{
    const auto it = m_factories.constFind(name);
    // A name registered with an empty function counts as missing, since calling it would throw.
    if (it == m_factories.cend() || !*it)
        return nullptr;
    return (*it)(owner, members);
}

bool WindowFactoryRegistry::showModal(const QString &name, QWidget *owner, const QVariantMap &members) const
{
    // QPointer turns null if the dialog is destroyed during exec(), so the delete below then does
    // nothing. A factory that returns nullptr also ends in false.
    QPointer<QDialog> window = create(name, owner, members);
    if (!window)
        return false;
    window->exec();
    delete window.data(); // a window that freed itself on close is already gone
    return true;
}

void WindowFactoryRegistry::addChild(const QString &name, ChildFactory factory)
{
    m_children.insert(name, std::move(factory));
}

void WindowFactoryRegistry::removeChild(const QString &name)
{
    m_children.remove(name);
}

QWidget *WindowFactoryRegistry::createChild(const QString &name, QWidget *owner, const QVariantMap &members) const
{
    const auto it = m_children.constFind(name);
    if (it == m_children.cend() || !*it)
        return nullptr;
    return (*it)(owner, members);
}
