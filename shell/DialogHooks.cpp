/*
 * Hands the notices of the frameless dialogs to MessageSink. The static initializer registers the
 * presenter once, however often the function is called.
 */
#include "shell/DialogHooks.h"

#include "core/runtime/MessageSink.h"
#include "platform/widgets/FramelessDialog.h"

void InstallDialogHooks()
{
    static const bool installed = [] {
        FramelessDialog::setNoticePresenter([](QWidget *dialog, const QString &notice) {
            MessageSink::instance().information(notice, dialog);
        });
        return true;
    }();
    (void)installed;
}
