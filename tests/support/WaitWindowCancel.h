#pragma once

#include "shell/TFrm_WaitLoading1.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The shared wait window made as the start-up makes it after the main window, for tests
// that end a busy span as the operator would: by Esc on the window, which has the keyboard,
// or by a click on "取消(&C)". Gone with the scope.
class WaitWindowCancel
{
public:
    enum class Press
    {
        Esc,
        Click,
    };

    WaitWindowCancel() { Frm_WaitLoading1 = new TFrm_WaitLoading1; }
    ~WaitWindowCancel()
    {
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = nullptr;
    }
    WaitWindowCancel(const WaitWindowCancel &) = delete;
    WaitWindowCancel &operator=(const WaitWindowCancel &) = delete;

    // Presses the cancel as soon as the operator could: once the window has come up in
    // front. Its activation reaches the application as a window-system event, which may come
    // after the work's first step; until then the keyboard is still where it was.
    void press(Press how)
    {
        // Not asserted: a window that never gets activated shows as the keyboard not on the
        // button, which the tests check themselves.
        static_cast<void>(QTest::qWaitForWindowActive(Frm_WaitLoading1, 2000));
        QPushButton *button = Frm_WaitLoading1->BtnCancel();
        offered = button->isVisible() && button->isEnabled();
        hadKeyboard = QApplication::focusWidget() == button;
        ++presses;
        if (how == Press::Click) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (QWidget *focus = QApplication::focusWidget()) {
            QTest::keyClick(focus, Qt::Key_Escape);
        }
    }
    // Presses it the first time the window shows a percentage, while that progress step
    // runs: the work waits for the step, so it cannot have ended before the press. Texts
    // shown after the press are counted.
    void pressAtFirstProgress(Press how)
    {
        QObject::disconnect(m_watch);
        m_watch = QObject::connect(Frm_WaitLoading1, &TFrm_WaitLoading1::contentChanged,
                                   [this, how](const QString &text) {
                                       if (presses > 0) {
                                           ++shownAfterPress;
                                           return;
                                       }
                                       if (text.endsWith(u'%')) {
                                           progressText = text;
                                           press(how);
                                       }
                                   });
    }
    void reset()
    {
        QObject::disconnect(m_watch);
        presses = 0;
        shownAfterPress = 0;
        offered = hadKeyboard = false;
        progressText.clear();
    }

    int presses = 0;
    int shownAfterPress = 0;
    bool offered = false;     // the button was there to press
    bool hadKeyboard = false; // the button had the keyboard focus
    QString progressText;     // the text the press answered

private:
    QMetaObject::Connection m_watch;
};
