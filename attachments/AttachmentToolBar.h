#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The text-only tool bar along the top of the attachment viewers.
class AttachmentToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit AttachmentToolBar(QWidget *parent = nullptr);

    QToolButton *addButton(const char *objectName, const QString &text);
    void addSpacing(int width);
    void addStretch();

private:
    QHBoxLayout *m_layout;
};
