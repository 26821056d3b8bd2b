#pragma once

#include <QDialog>
#include <QPoint>
#include <QUrl>

#include <functional>

class QLabel;

// The look of the dialogs that may run before the main window exists: no frame, rounded
// corners, centred on the desktop, moved by dragging the background, and a footer with
// the product's rights notice and a link to its web site. Derived dialogs place
// footerLabel() and siteLabel() where they like.
class FramelessDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget *parent = nullptr);

    // Footer texts: the short line, the full notice shown when that line is clicked, and
    // the site address.
    void setFooterTexts(const QString &caption, const QString &notice, const QString &siteUrl);
    QLabel *footerLabel() const { return m_footerLabel; }
    QLabel *siteLabel() const { return m_siteLabel; }

    // Widgets that eat their mouse presses (pictures with a click action, grids) but
    // should still move the window when dragged.
    void addDragHandle(QWidget *widget);

    // False keeps the dialog open on Esc (the connection, login and update dialogs).
    void setEscapeCloses(bool on) { m_escapeCloses = on; }
    bool escapeCloses() const { return m_escapeCloses; }

    // Opens an http or https address in the desktop's browser; any other scheme (file,
    // javascript, a program) is refused and gives false.
    static bool openSiteLink(const QString &address);
    static bool isOpenableSiteLink(const QUrl &url);

    // Who opens a site link and who shows the notice; tests and the application replace
    // the defaults (QDesktopServices, a plain information box).
    using UrlOpener = std::function<bool(const QUrl &url)>;
    using NoticePresenter = std::function<void(QWidget *dialog, const QString &notice)>;
    static void setUrlOpener(UrlOpener opener);
    static void setNoticePresenter(NoticePresenter presenter);

signals:
    void footerClicked();
    void siteClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyMask();
    void centreOnDesktop();
    bool startDrag(const QPoint &globalPos);
    void dragTo(const QPoint &globalPos);

    QLabel *m_footerLabel;
    QLabel *m_siteLabel;
    QString m_notice;
    QString m_siteUrl;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_escapeCloses = true;
    bool m_centred = false;
    const int m_radius = 8;
};
