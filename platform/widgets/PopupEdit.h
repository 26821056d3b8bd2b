#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

// A text box with a drop-down button whose drop-down is a panel of the host window (a
// picker frame inside it). Before every opening the box emits initPopup, so the host can
// set the picker up for this box; the panel then drops down below the box as a popup
// window (it stays a child of its host) and keeps the size the set-up gave it. The tag carries the id of what
// was picked. Down opens the drop-down, Esc closes it.
class PopupEdit : public QWidget
{
    Q_OBJECT
public:
    explicit PopupEdit(QWidget *parent = nullptr);
    ~PopupEdit() override;

    QString text() const;
    void setText(const QString &text);
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    // Read-only: neither typing nor the drop-down.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    // Text read-only: nothing can be typed, but the drop-down opens (a pick-only box).
    void setTextReadOnly(bool readOnly);
    bool isTextReadOnly() const;
    void setPlaceholderText(const QString &text);
    // The caret after the last character.
    void moveCaretToEnd();
    // True when the text was typed since the last setText.
    bool isModified() const;

    // The host's panel that drops down; several boxes may share one panel.
    void setPopupControl(QWidget *panel) { m_panel = panel; }
    QWidget *popupControl() const { return m_panel; }
    bool isPopupOpen() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *dropButton() const { return m_button; }

public Q_SLOTS:
    void showPopup();
    void closePopup();

Q_SIGNALS:
    void initPopup();
    void popupClosed();
    void textChanged(const QString &text);
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusPanel();

    QLineEdit *m_edit;
    QToolButton *m_button;
    QPointer<QWidget> m_panel;
    qint64 m_tag = 0;
    bool m_readOnly = false;
    bool m_textReadOnly = false;
};
