/*
 * Asks the save question through MessageSink and returns the answer; saving, discarding or staying
 * open is left to the caller.
 */
#include "core/runtime/UnsavedWork.h"

MessageSink::Answer UnsavedWork::askToSave(QWidget *parent)
{
    MessageSink::Box box;
    box.icon = MessageSink::Icon::Question;
    box.buttons = MessageSink::Buttons::YesNoCancel;
    box.title = MessageSink::questionTitle();
    box.text = QStringLiteral("当前数据已更改，是否保存？");
    box.defaultAnswer = MessageSink::Answer::Yes;
    return MessageSink::instance().show(box, parent);
}
