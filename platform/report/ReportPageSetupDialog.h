#pragma once

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;

// The page setup of a print: paper (a named size or one of its own), orientation and
// margins in millimetres. It opens on the layout it is given (the report's own paper and
// margins) and hands back exactly that layout on 确定 when nothing was changed.
class ReportPageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPageSetupDialog(const QPageLayout &layout, QWidget *parent = nullptr);

    QPageLayout pageLayout() const;

private:
    void paperPicked();
    void sizeTyped();

    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QPageLayout m_start;
    bool m_filling = false;
};
