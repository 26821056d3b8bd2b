/*
 * Builds the bottom row of a bill editor and exposes its widgets as public pointers. No signals
 * are connected and the panel is put in no layout here, so both are left to the code that uses the
 * bar.
 */
#include "documents/BillBottomBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

BillBottomBar::BillBottomBar(QWidget *editor, const char *styleLabelName, const QString &firstCaption)
    : panel(new QWidget(editor))
{
    // The panel is a child of the editor and the rest are children of the panel, so Qt deletes
    // them with the editor. The pointers own nothing and must not be used after that.
    panel->setObjectName(QStringLiteral("Panel_Bottom"));
    auto *b = new QHBoxLayout(panel);
    b->setContentsMargins(0, 0, 0, 0);
    styleLabel = new QLabel(QStringLiteral("打印样式："), panel);
    styleLabel->setObjectName(QLatin1String(styleLabelName));
    styles = new QComboBox(panel);
    styles->setObjectName(QStringLiteral("BoxPrintStyle"));
    print = new QCheckBox(QStringLiteral("打印单据"), panel);
    print->setObjectName(QStringLiteral("CheckBox1"));
    first = new QPushButton(firstCaption, panel);
    first->setObjectName(QStringLiteral("BitBtn4"));
    // The ampersand makes Alt+S the button's shortcut.
    save = new QPushButton(QStringLiteral("保存(&S)"), panel);
    save->setObjectName(QStringLiteral("BitBtn1"));
    cancel = new QPushButton(QStringLiteral("退出(&C)"), panel);
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    b->addWidget(styleLabel);
    b->addWidget(styles);
    // The stretch takes up the spare width and pushes the print box and buttons to the right.
    b->addStretch(1);
    b->addWidget(print);
    b->addWidget(first);
    b->addWidget(save);
    b->addWidget(cancel);
}
