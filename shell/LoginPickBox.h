#pragma once

#include <QLineEdit>

// A pick box of the login dialog: shows the chosen name, keeps its id as the tag (0 none)
// and asks for its popup list on Down or a click; its text is never typed.
class LoginPickBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit LoginPickBox(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    void setPick(int id, const QString &name);
    void clearPick() { setPick(0, QString()); }

signals:
    void popupRequested();
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_tag = 0;
};
