#pragma once

#include <QDialog>

class QLabel;
class QWidget;

// "关于我们": the product's banner, its rights notice and the version line of the client and
// of the two database versions the server reported at the link test.
class TFrm_About : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_About(QWidget *owner = nullptr);
    ~TFrm_About() override;

    // "V9.2(Build2023080701)[A7-S12]" from the session's versions.
    static QString VersionLine();
    static QString VersionLine(double clientVersion, int clientBuild, int actDbVer, int sysDbVer);

    QLabel *Image1 = nullptr;
    QWidget *GridPanel1 = nullptr;
    QLabel *LB_Notice = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *LB_Ver = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QPixmap banner(const QSize &size);
};
