#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

class ActivityIndicator;
class NavigatorBrowser;
class NoticeMarquee;
class QLabel;
class QTimer;
class QUrl;

// The navigation page "导航窗口", the main window's first tab: the daily work as links to
// the ribbon commands, the current notices and the day's reminder figures. Every load
// fetches the notices and figures, counts the print styles to take over from the server,
// fills the template, writes Navigator/index.html and shows it. Nothing but that page and
// its own files loads in the view. The view is Qt WebEngine's, from the navigation module
// (NavigatorModule); without that module the page says so in its place.
class TFrm_XT_Welcome : public QWidget
{
    Q_OBJECT
public:
    // The print-style sync of the printing layer (clear-all flag, the server's style list,
    // the client to download on) -> "" on success, else the failure text. app/ sets it;
    // without it "需更新打印样式" does nothing.
    using StyleSync = std::function<QString(int clearAll, MemTable &serverStyles, HttpClient &client)>;
    static void SetStyleSync(StyleSync sync);

    // Creates the page and starts its first load.
    explicit TFrm_XT_Welcome(QWidget *owner = nullptr);
    ~TFrm_XT_Welcome() override;

    // The web view (a QWebEngineView), or null when the navigation module could not be loaded.
    QWidget *CppWebBrowser1() const { return m_browser; }
    // The text shown instead of the view when the module could not be loaded.
    QLabel *missingModuleText() const { return m_missing; }
    // The notices, scrolling over the page's marquee once the page is shown.
    NoticeMarquee *noticeMarquee() const { return m_notices; }
    ActivityIndicator *AID_Tree() const { return m_indicator; }
    int outdatedStyleCount() const { return m_outdated.load(); }
    QString pageText() const { return m_pageText; }

    void StartNavigatorLoad();
    // A load now, or right after the one running.
    void RefreshNavigator();
    void NavigatorLoadWorker();
    void LoadNotices();
    void CountOutdatedStyles();
    void LoadWarnFigures();
    void BuildNavigatorPage();

    // The view's navigation request: true lets it load (the page itself, another local
    // page beside it); a link code is cancelled and its action runs afterwards.
    bool CppWebBrowser1BeforeNavigate2(const QUrl &url);
    // The action of a link code ("ShowForm_KHML", "ShowForm_NBGG7", ...).
    void RunLinkCode(const QString &name);
    // The main window's command a link code runs; empty for any other name.
    static QString CommandOfLink(const QString &name);

    void StartStyleSync();

    // The page refuses to close until the program's stop allows it.
    void setCloseAllowed(bool allowed) { m_closeAllowed = allowed; }

    QString Memo_Sample; // the page template
    HttpClient NHP_Callboard;
    MemTable FDM_Callboard;
    MemTable FDM_Print;
    HttpClient NHP_Print;
    MemTable FDM_Warn;
    HttpClient NHP_Warn;

signals:
    // Navigator/index.html was written and the view told to show it.
    void pageWritten();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The page's marquee handed over to the notices widget, which takes its place.
    void placeNotices();

    ActivityIndicator *m_indicator = nullptr;
    NavigatorBrowser *m_navigator = nullptr;
    QWidget *m_browser = nullptr;
    QLabel *m_missing = nullptr;
    NoticeMarquee *m_notices = nullptr;
    QTimer *m_placeNotices = nullptr;
    QString m_pageText;
    std::atomic<int> m_outdated{0};
    bool m_closeAllowed = false;
    bool m_reloadPending = false;
};
