#include "core/runtime/MainCommandHost.h"
#include "server/store/DemoData.h"
#include "shell/LoginPickBox.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "shell/TFrm_XT_Welcome.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <cstdio>

// Linked into the idle benchmark's client only: logs the demo administrator in as the login
// dialog asks, waits for the navigation page to be shown, brings the scene of
// DELIVERY_IDLE_SCENE about ("navigator": the page in front; "other-tab": the goods list in
// front; "minimised": the main window minimised) and then prints "ready" and touches nothing.
namespace {

class IdleProbeFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        if (auto *login = qobject_cast<TFrm_Clt_LoginUser *>(watched); login && !m_loggedIn) {
            m_loggedIn = true;
            QPointer<TFrm_Clt_LoginUser> dialog(login);
            QTimer::singleShot(200, this, [dialog] {
                if (!dialog)
                    return;
                dialog->Box_LoginAct()->setPick(DemoData::kAccountSetId, QStringLiteral("演示账套"));
                dialog->Box_LoginUser()->setPick(DemoData::kAdminId, QStringLiteral("管理员"));
                dialog->MaskEdit1()->setText(QStringLiteral("admin123"));
                dialog->findChild<QPushButton *>(QStringLiteral("BtnLogin"))->click();
            });
        } else if (auto *page = qobject_cast<TFrm_XT_Welcome *>(watched); page && !m_page) {
            m_page = page;
            QObject::connect(page, &TFrm_XT_Welcome::pageWritten, this, [this] { m_written = true; });
            // Polled: the view's load ends after the page was written.
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, poll] {
                QWidget *view = m_page ? m_page->CppWebBrowser1() : nullptr;
                if (!m_written || !view ||
                    view->property("url").toUrl().fileName() != QLatin1String("index.html"))
                    return;
                poll->stop();
                // The page's first paint and scripts settle before the scene is set.
                QTimer::singleShot(2000, this, [this] { setScene(); });
            });
            poll->start(100);
        }
        return false;
    }

private:
    void setScene()
    {
        const QByteArray scene = qgetenv("DELIVERY_IDLE_SCENE");
        const QPointer<QWidget> main = m_page ? m_page->window() : nullptr;
        if (scene == "other-tab") {
            if (MainCommandHost *host = MainCommandHost::current())
                host->runMainCommand(QStringLiteral("B_B_GoodsList"));
        } else if (scene == "minimised" && main) {
            // As the title bar's button leaves it: showMinimized() on a maximised window keeps
            // the maximised flag, and jwm then shows it again.
            main->setWindowState(Qt::WindowMinimized);
        }
        QTimer::singleShot(1000, this, [this, main, scene] {
            // What shows the notices: the window's own widget over the page, or the page.
            const QWidget *notices =
                m_page ? m_page->findChild<QWidget *>(QStringLiteral("NoticeMarquee")) : nullptr;
            std::printf("notices %s\n", notices && notices->isVisible() ? "widget" : "page");
            if (scene == "minimised")
                std::printf("minimised %s\n", main && main->isMinimized() ? "yes" : "no");
            const QString shot = qEnvironmentVariable("DELIVERY_IDLE_SHOT");
            // The screen now and a little later, to look at.
            if (!shot.isEmpty() && QGuiApplication::primaryScreen()) {
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot + QStringLiteral("-0.png"));
                QTimer::singleShot(3000, [shot] {
                    QGuiApplication::primaryScreen()->grabWindow(0).save(shot + QStringLiteral("-3s.png"));
                });
            }
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
    }

    bool m_loggedIn = false;
    bool m_written = false;
    QPointer<TFrm_XT_Welcome> m_page;
};

void idleProbeInstall()
{
    QCoreApplication::instance()->installEventFilter(new IdleProbeFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(idleProbeInstall)
