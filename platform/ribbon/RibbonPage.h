#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class RibbonGroup;

// One tab of the ribbon: its groups side by side, separated by thin lines.
class RibbonPage : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonPage(const QString &caption, QWidget *parent = nullptr);

    const QString &caption() const { return m_caption; }
    RibbonGroup *addGroup(const QString &caption = QString());
    const QList<RibbonGroup *> &groups() const { return m_groups; }

private:
    QString m_caption;
    QHBoxLayout *m_row;
    QList<RibbonGroup *> m_groups;
};
