#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QString;
class QWidget;

// The bottom bar of a bill editor (Panel_Bottom): the print style list with its label on
// the left, the print box and the three buttons on the right (BitBtn4 with the editor's
// own caption, 保存, 退出).
class BillBottomBar
{
public:
    BillBottomBar(QWidget *editor, const char *styleLabelName, const QString &firstCaption);

    QWidget *panel = nullptr;
    QLabel *styleLabel = nullptr;
    QComboBox *styles = nullptr;   // BoxPrintStyle
    QCheckBox *print = nullptr;    // CheckBox1
    QPushButton *first = nullptr;  // BitBtn4
    QPushButton *save = nullptr;   // BitBtn1
    QPushButton *cancel = nullptr; // BitBtn3
};
